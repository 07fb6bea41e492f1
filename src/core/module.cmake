# Run-wide services: installation folders, file and number utilities, the reset of all
# globals, redraw bits, the undo record, the window record type, alerts, the progress window,
# and the services the user interface and the frame install for the layers below them.
set(ORMEX_MODULE_DEPS settings platform)
# zlib: loaded on first use on x86-64 (platform/gl_loader.cpp), linked elsewhere.
if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(ORMEX_MODULE_LIBS ZLIB::ZLIB)
endif()
