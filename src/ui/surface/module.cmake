# The surface commands of the menus, the surfaces dialog and what they open (they need the
# frame).
set(ORMEX_MODULE_DEPS app dialogs render measure energy align maps model core settings platform)
