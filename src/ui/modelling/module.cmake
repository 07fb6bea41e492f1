# The side-chain commands of the menus and the annealing dialog (they need the frame).
set(ORMEX_MODULE_DEPS app dialogs energy measure modelling model core settings platform)
