# Settings, preferences file and element radii; alerts, progress window and dialogs.
set(ORMEX_MODULE_DEPS platform model app maps render)
