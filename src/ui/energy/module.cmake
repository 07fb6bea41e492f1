# The energy commands of the menus and their dialogs (they need the frame).
set(ORMEX_MODULE_DEPS app dialogs render prefs energy model core settings platform)
