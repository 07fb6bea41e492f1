# Layer 0: the platform layer (shared models, the headless back end, EGL off-screen GL, the
# canvas with libpng for its PNG files). It calls no other module. The FLTK back end in
# fltk/ is a module of its own, linked only by programs that open windows.
set(ORMEX_MODULE_DEPS)
set(ORMEX_MODULE_LIBS PNG::PNG OpenGL::EGL OpenGL::GL ${GLU_LIBRARY} ${CMAKE_DL_LIBS})
