# Each folder of src/ is one module: a static library ormex_<folder> made of every .cpp
# below it. A folder may hold a module.cmake that sets ORMEX_MODULE_DEPS (the other
# modules it calls) and ORMEX_MODULE_LIBS (outside libraries). ormex_core is all of them.
# Splitting by folder lets a test program link only what its folder needs.

set(ORMEX_ALL_MODULES "" CACHE INTERNAL "")

function(ormex_module name)
  set(dir ${CMAKE_SOURCE_DIR}/src/${name})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  # The desktop back end is its own library, linked only by programs that open windows.
  list(FILTER srcs EXCLUDE REGEX "/platform/fltk/")
  set(ORMEX_MODULE_DEPS "")
  set(ORMEX_MODULE_LIBS "")
  if(EXISTS ${dir}/module.cmake)
    include(${dir}/module.cmake)
  endif()
  if(NOT srcs)
    # A folder with no code yet still gives a target, so that others may name it.
    add_library(ormex_${name} INTERFACE)
    target_include_directories(ormex_${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    return()
  endif()
  add_library(ormex_${name} STATIC ${srcs} ${ORMEX_MODULE_EXTRA_SOURCES})
  target_include_directories(ormex_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  foreach(dep IN LISTS ORMEX_MODULE_DEPS)
    target_link_libraries(ormex_${name} PUBLIC ormex_${dep})
  endforeach()
  target_link_libraries(ormex_${name} PUBLIC ${ORMEX_MODULE_LIBS})
  # The modules call each other in cycles (the model's teardown clears state of later
  # subsystems, which in turn read the model). Repeating the archives of a cycle on the link
  # line lets members pulled in late resolve what they need.
  set_property(TARGET ormex_${name} PROPERTY LINK_INTERFACE_MULTIPLICITY 4)
  set(ORMEX_ALL_MODULES ${ORMEX_ALL_MODULES} ${name} CACHE INTERNAL "")
endfunction()

# ormex_add_test(NAME SOURCES a.cpp ... LIBS ormex_model ...): one GoogleTest program,
# its cases registered with CTest. Tests run with the build's bin/ folder as the
# working directory and ORMEX_TEST_FIXTURES pointing at tests/fixtures.
function(ormex_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ORMEX_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
    ORMEX_SHARED_DATA="${CMAKE_SOURCE_DIR}/../shared/data"
    ORMEX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_dependencies(${name} ormex_data)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    PROPERTIES ENVIRONMENT "ORMEX_HOME=${CMAKE_BINARY_DIR}/bin"
    DISCOVERY_TIMEOUT 60)
endfunction()
