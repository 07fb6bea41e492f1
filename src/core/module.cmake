# Run-wide services: installation folders, file and number utilities, the reset of all
# globals, redraw bits, the undo record, window records, alerts, the progress window, and
# the services the user interface installs for the layers below it.
set(ORMEX_MODULE_DEPS settings platform)
set(ORMEX_MODULE_LIBS ZLIB::ZLIB)
