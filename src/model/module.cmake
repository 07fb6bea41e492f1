# The data model calls the alerts and settings, the installation folders and window records
# of the application frame, the colour model, and the state other subsystems keep about layers
# (tools, maps, alignment, energy, picks), which layer teardown clears.
set(ORMEX_MODULE_DEPS platform settings app render measure modelling maps energy align)
set(ORMEX_MODULE_LIBS ZLIB::ZLIB)
