# The settings dialogs of the Prefs menu and the Prefs menu's commands (they need the frame).
set(ORMEX_MODULE_DEPS app dialogs render prefs model core settings platform)
