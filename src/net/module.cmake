# Remote services: the download server's socket protocol, HTTP, the modelling server.
set(ORMEX_MODULE_DEPS app model core platform)
