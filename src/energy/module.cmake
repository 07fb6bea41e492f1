# Force field and energy engines.
set(ORMEX_MODULE_DEPS align model core settings platform)
