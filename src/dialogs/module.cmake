# The dialog framework of the user interface: modal dialogs described as data, item
# utilities and the entry dialogs every command uses.
set(ORMEX_MODULE_DEPS render prefs measure maps modelling energy align model core settings platform)
