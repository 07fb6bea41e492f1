# Remote services: the download server's socket protocol, HTTP, the import command, the
# public downloads, the modelling server, and the modelling menu's local items.
set(ORMEX_MODULE_DEPS app dialogs prefs modelbuild align maps model core settings platform)
set(ORMEX_MODULE_LIBS CURL::libcurl)
