# Layer 0: the platform layer (shared models, the headless back end, EGL off-screen GL, the
# canvas with libpng for its PNG files). It calls no other module. The FLTK back end in
# fltk/ is a module of its own, linked only by the desktop module and its tests.
set(ORMEX_MODULE_DEPS)
# OpenGL, GLU, EGL, libpng and zlib are loaded on first use through the entry points of
# gl_loader.cpp (x86-64); elsewhere they are linked. Every module that draws, reads or writes
# compressed files gets them from here (core and model name zlib for the other machines).
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(ORMEX_MODULE_LIBS ${CMAKE_DL_LIBS})
else()
  set(ORMEX_MODULE_LIBS PNG::PNG OpenGL::EGL OpenGL::GL ${GLU_LIBRARY} ${CMAKE_DL_LIBS})
endif()
