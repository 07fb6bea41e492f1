# Each module of src/ is a folder with a module.cmake: a static library ormex_<name> made of
# every .cpp below the folder (a subfolder with a module.cmake of its own is another module,
# "ui/align" giving ormex_ui_align). module.cmake sets ORMEX_MODULE_DEPS, the lower modules
# it calls, and ORMEX_MODULE_LIBS, outside libraries. Modules are defined in the order of
# their layers and may name only modules already defined, so the module graph has no cycle;
# a test program links its folder's module and, through it, only the layers below.

set(ORMEX_ALL_MODULES "" CACHE INTERNAL "")

function(ormex_module name)
  set(dir ${CMAKE_SOURCE_DIR}/src/${name})
  string(REPLACE "/" "_" target ${name})
  if(NOT EXISTS ${dir}/module.cmake)
    message(FATAL_ERROR "src/${name} has no module.cmake")
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  # Subfolders with a module.cmake of their own are other modules.
  file(GLOB_RECURSE subs CONFIGURE_DEPENDS ${dir}/*/module.cmake)
  foreach(sub IN LISTS subs)
    get_filename_component(subdir ${sub} DIRECTORY)
    list(FILTER srcs EXCLUDE REGEX "^${subdir}/")
  endforeach()
  set(ORMEX_MODULE_DEPS "")
  set(ORMEX_MODULE_LIBS "")
  include(${dir}/module.cmake)
  foreach(dep IN LISTS ORMEX_MODULE_DEPS)
    string(REPLACE "/" "_" dep_target ${dep})
    if(NOT TARGET ormex_${dep_target})
      message(FATAL_ERROR "module ${name} names ${dep}, which is not a lower module: a module "
                          "may call only the modules defined before it (src/CMakeLists.txt)")
    endif()
  endforeach()
  if(NOT srcs)
    # A folder with no code yet still gives a target, so that others may name it.
    add_library(ormex_${target} INTERFACE)
    target_include_directories(ormex_${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    foreach(dep IN LISTS ORMEX_MODULE_DEPS)
      string(REPLACE "/" "_" dep_target ${dep})
      target_link_libraries(ormex_${target} INTERFACE ormex_${dep_target})
    endforeach()
  else()
    add_library(ormex_${target} STATIC ${srcs})
    target_include_directories(ormex_${target} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    foreach(dep IN LISTS ORMEX_MODULE_DEPS)
      string(REPLACE "/" "_" dep_target ${dep})
      target_link_libraries(ormex_${target} PUBLIC ormex_${dep_target})
    endforeach()
    target_link_libraries(ormex_${target} PUBLIC ${ORMEX_MODULE_LIBS})
  endif()
  set(ORMEX_ALL_MODULES ${ORMEX_ALL_MODULES} ${target} CACHE INTERNAL "")
endfunction()

# ormex_add_test(NAME SOURCES a.cpp ... LIBS ormex_model ...): one GoogleTest program,
# its cases registered with CTest. Tests run with the build's bin/ folder as the
# working directory and ORMEX_HOME pointing there; ORMEX_FIXTURES, ORMEX_SHARED_DATA and
# ORMEX_BIN_DIR (tests/test_paths.h) name the fixtures, the public data and that folder.
# After them all, install_data_unchanged (tests/CMakeLists.txt) finds whether one wrote into
# bin/_stuff_ or bin/usrstuff.
# ormex_test_compile_options(TARGET): the compile options of the test sources.
function(ormex_test_compile_options target)
  if(ORMEX_SANITIZE AND ORMEX_TESTS_OG)
    # The test code itself (the library code under test keeps the build type's -O2): -Og
    # compiles a test source two to three times faster and keeps the warnings that need
    # the data flow (maybe-uninitialized and the like).
    target_compile_options(${target} PRIVATE -Og)
  endif()
endfunction()

function(ormex_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  ormex_test_compile_options(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main
                                        ormex_test_paths)
  if(TARGET ormex_test_pch)
    # The precompiled header of tests/test_pch.h, made once for every test program.
    target_precompile_headers(${name} REUSE_FROM ormex_test_pch)
  endif()
  add_dependencies(${name} ormex_data)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    PROPERTIES ENVIRONMENT "ORMEX_HOME=${CMAKE_BINARY_DIR}/bin" FIXTURES_REQUIRED ormex_install_data
    DISCOVERY_TIMEOUT 60)
endfunction()
