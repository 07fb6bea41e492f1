# The 3D view: scene, drawing walk and its back ends, colours, camera, mouse motions.
set(ORMEX_MODULE_DEPS energy maps modelling align model core settings platform)
# OpenGL and GLU come with platform (loaded on first use, platform/gl_loader.cpp).
set(ORMEX_MODULE_LIBS)
