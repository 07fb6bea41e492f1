# Density maps, surfaces and electrostatics engines.
set(ORMEX_MODULE_DEPS model core settings platform)
