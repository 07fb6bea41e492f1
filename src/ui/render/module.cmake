# The Select and Color menus and the entry dialogs they need (they need the frame).
set(ORMEX_MODULE_DEPS app dialogs render align model core settings platform)
