# The application frame: start-up, event loop and dispatch, idle work, menus and their
# command table, the graphic, tool, side and text windows, opening and saving files.
# Subsystems above it register their menu commands and window routines with it.
set(ORMEX_MODULE_DEPS dialogs render prefs measure maps modelbuild modelling energy align model core settings platform)
