# The script language: it drives the commands of every subsystem.
set(ORMEX_MODULE_DEPS net app)
