# The preferences file: reads and writes the settings, window geometry, colours and the
# display fields of the map table.
set(ORMEX_MODULE_DEPS maps core settings platform)
