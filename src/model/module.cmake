# The molecular data model and structure files. Subsystems above it that keep state about
# layers hear of layer removal through the layer notices (model/layers.h).
set(ORMEX_MODULE_DEPS core settings platform)
# zlib: loaded on first use on x86-64 (platform/gl_loader.cpp), linked elsewhere.
if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(ORMEX_MODULE_LIBS ZLIB::ZLIB)
endif()
