# The platform layer: shared models, the headless back end, EGL off-screen GL, the canvas
# (libpng for its PNG files). The FLTK back end is the separate library ormex_platform_fltk.
set(ORMEX_MODULE_LIBS PNG::PNG OpenGL::EGL OpenGL::GL ${GLU_LIBRARY})
