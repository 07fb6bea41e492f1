# The structure-editing commands of the Build and Edit menus (they need the frame).
set(ORMEX_MODULE_DEPS app dialogs energy measure model core platform)
