# The energy commands of the menus and their dialogs (they need the frame).
set(ORMEX_MODULE_DEPS app dialogs render energy model core settings platform)
