# Density maps, surfaces and electrostatics engines.
set(ORMEX_MODULE_DEPS modelling energy align model)
