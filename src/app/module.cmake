# The application frame calls the platform layer, the settings and alerts, the data model and
# the services of the later subsystems (3D view, picks, model building, alignment, remote
# jobs, scripts, energy).
set(ORMEX_MODULE_DEPS platform settings model render measure modelling align net script energy)
