# The measurement subsystem's menu commands: the Tools menu's motif items, registered with
# the frame's command table at start-up.
set(ORMEX_MODULE_DEPS app dialogs measure model core platform)
