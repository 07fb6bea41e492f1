# The alignment subsystem's menu commands: the Fit menu items that align, fit and compare
# layers, and the modelling menu's model-building items, registered with the frame's command
# table at start-up.
set(ORMEX_MODULE_DEPS app dialogs render modelbuild energy align model core settings platform)
