# Density maps, surfaces and electrostatics engines.
set(ORMEX_MODULE_DEPS model core settings platform)
# The Coulomb sum and the relaxation sweeps: sqrt without errno (a sum of squares) lets GCC
# vectorise the loop over the charges; no value changes.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/maps/electrostatics.cpp PROPERTIES
    COMPILE_OPTIONS "-fno-math-errno;-fno-trapping-math;-fvect-cost-model=dynamic")
endif()
