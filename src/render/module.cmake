# The 3D view calls the platform (GL contexts, ticks, mouse), the settings and alerts, the
# data model, the application frame's window records and redraw bits, the maps it contours,
# the alignment's secondary-structure vectors, the measuring tools' labels and the bond
# rotations of model building.
set(ORMEX_MODULE_DEPS platform settings model app maps align measure modelling)
set(ORMEX_MODULE_LIBS OpenGL::GL ${GLU_LIBRARY})
