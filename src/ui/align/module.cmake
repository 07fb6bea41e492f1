# The alignment subsystem's menu commands: the Fit menu items that align, fit and compare
# layers, registered with the frame's command table at start-up.
set(ORMEX_MODULE_DEPS app dialogs render energy measure modelling align model core settings platform)
