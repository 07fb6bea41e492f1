# The dialog framework of the user interface: modal dialogs described as data, item
# utilities and the entry dialogs every command uses.
set(ORMEX_MODULE_DEPS render modelling align model core settings platform)
