# The comparative-model builder: a target sequence built onto aligned template structures,
# the choice of a template per stretch and the preparation of a model for minimisation.
set(ORMEX_MODULE_DEPS energy modelling align model core settings platform)
