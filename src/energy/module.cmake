# Force field and energy engines.
set(ORMEX_MODULE_DEPS align maps model core settings platform)
# The non-bonded pair kernel (NonBondedPairKernel): sqrt without errno (its argument is a
# sum of squares), comparisons that may not trap (the program reads no floating-point
# exception flags), so that the kernel's selects need no branch, and the loop vectoriser's
# full cost model (the cheap model of -O2 takes no loop of unknown length): GCC then
# vectorises the kernel at -O2. None of these changes a value.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/energy/nonbonded.cpp PROPERTIES
    COMPILE_OPTIONS "-fno-math-errno;-fno-trapping-math;-fvect-cost-model=dynamic")
endif()
