set(ORMEX_MODULE_DEPS settings app model platform)
