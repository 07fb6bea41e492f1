# Model building engines: mutation, side chains, bond rotation, loops, comparative models.
set(ORMEX_MODULE_DEPS model core settings platform)
