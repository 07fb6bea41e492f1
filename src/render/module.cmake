# The 3D view: scene, drawing walk and its back ends, colours, camera, mouse motions.
set(ORMEX_MODULE_DEPS energy maps modelling align model core settings platform)
set(ORMEX_MODULE_LIBS OpenGL::GL ${GLU_LIBRARY})
