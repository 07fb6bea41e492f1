# Sequence and structure alignment engines.
set(ORMEX_MODULE_DEPS model core settings platform)
