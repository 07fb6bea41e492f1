# The settings store: every setting with its factory value, the settings table, the colour
# tables. Only the platform's types are below it.
set(ORMEX_MODULE_DEPS platform)
