# The settings dialogs and the Prefs, Help, Display and Window menu commands (they need the
# frame).
set(ORMEX_MODULE_DEPS app dialogs render prefs model core settings platform)
