# The molecular data model and structure files. Subsystems above it that keep state about
# layers hear of layer removal through the layer notices (model/layers.h).
set(ORMEX_MODULE_DEPS core settings platform)
set(ORMEX_MODULE_LIBS ZLIB::ZLIB)
