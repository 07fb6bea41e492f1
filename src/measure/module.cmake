# Measurement, motif search and ligand matching engines, and the atom-pick protocol's state.
set(ORMEX_MODULE_DEPS align modelling model core settings platform)
