# The desktop back end of the platform layer (FLTK and X11); built by src/CMakeLists.txt.
set(ORMEX_MODULE_DEPS platform)
