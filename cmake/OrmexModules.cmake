# Each module of src/ is a folder with a module.cmake: a static library ormex_<name> made of
# every .cpp below the folder (a subfolder with a module.cmake of its own is another module,
# "ui/align" giving ormex_ui_align). module.cmake sets ORMEX_MODULE_DEPS, the lower modules
# it calls, and ORMEX_MODULE_LIBS, outside libraries. Modules are defined in the order of
# their layers and may name only modules already defined, so the module graph has no cycle;
# a test program links its folder's module and, through it, only the layers below.

# The Python interpreter itself (a version manager's shim in front of it can cost seconds a
# start: pyenv's shim took 2-4 s on the development machine), for the commands run while
# configuring, the test commands and the tests that start Python (tests/test_python.h).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
execute_process(COMMAND ${Python3_EXECUTABLE} -c "import sys; print(sys.executable)"
                OUTPUT_VARIABLE ORMEX_PYTHON OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT ORMEX_PYTHON)
  set(ORMEX_PYTHON ${Python3_EXECUTABLE})
endif()

# Universal Ctags reads the names each source declares, for the groups of sources that
# compile as one object (ORMEX_MODULES_UNITY_BATCH and ORMEX_TESTS_UNITY_BATCH, below).
if(NOT DEFINED ORMEX_CTAGS)
  find_program(ctags_program NAMES ctags-universal universal-ctags ctags)
  set(ctags "")
  if(ctags_program)
    execute_process(COMMAND ${ctags_program} --version OUTPUT_VARIABLE version ERROR_QUIET)
    if(version MATCHES "Universal Ctags")
      set(ctags ${ctags_program})
    endif()
  endif()
  if(NOT ctags)
    message(STATUS "No Universal Ctags: each source compiles as an object of its own")
  endif()
  set(ORMEX_CTAGS "${ctags}" CACHE STRING "Universal Ctags, for the groups of sources")
  unset(ctags_program CACHE)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/OrmexTestBatches.cmake)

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
    add_library(ormex_${target} STATIC)
    ormex_add_unity_sources(ormex_${target} ${CMAKE_SOURCE_DIR}/src ${ORMEX_MODULES_UNITY_BATCH} ${srcs})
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

# The sources of a module library (ORMEX_MODULES_UNITY_BATCH=N) and of a test program
# (ORMEX_TESTS_UNITY_BATCH=N) are compiled up to N at a time, each group as one object (a
# generated source that includes them), so that the standard headers, GoogleTest's and the
# module headers are parsed once per group instead of once per source (docs/performance.md).
# tools/unity_batches.py forms the groups: two sources share one only when neither declares
# at namespace scope (itself or through a header it includes) a name the other declares as
# something else, and both hold the same using-directives, so that no helper of one file
# takes part in another's lookup; a source that defines a macro compiles on its own. It reads
# the names with Universal Ctags (ORMEX_CTAGS); without it, or with N 0 or 1, each source is
# an object of its own. The groups are formed again whenever a source or a header it
# includes changes (the configure step depends on them).
set(ORMEX_MODULES_UNITY_BATCH 8 CACHE STRING
    "Module library sources compiled together as one object (0 or 1: one object per source)")
set(ORMEX_TESTS_UNITY_BATCH 8 CACHE STRING
    "Test sources compiled together as one object (0 or 1: one object per source)")

# ormex_unity_sources(OUT NAME ROOT BATCH src...): the sources target NAME compiles: one
# generated source per group of two or more, the others as they are. A generated source
# includes its sources by their path below ROOT (src/ or tests/, an include folder of the
# target), so that it is the same in every clone and the compiler cache serves it there.
# Without Ctags, or with BATCH 0 or 1, OUT is the sources as given.
function(ormex_unity_sources out name root batch)
  set(srcs ${ARGN})
  list(LENGTH srcs nsources)
  if(NOT batch GREATER 1 OR NOT nsources GREATER 1 OR NOT ORMEX_CTAGS)
    set(${out} ${srcs} PARENT_SCOPE)
    return()
  endif()
  list(SORT srcs)
  # The groups are formed again only when a source of the target, or a header one includes,
  # changed since the last configure (their time stamps), so that editing one source costs
  # one run of the tool.
  set(key "${batch} ${ORMEX_CTAGS}")
  # The tool and this file count as sources of the groups too.
  set(tool ${CMAKE_SOURCE_DIR}/tools/unity_batches.py ${CMAKE_CURRENT_FUNCTION_LIST_FILE})
  foreach(src IN LISTS tool srcs ORMEX_UNITY_HEADERS_${name})
    file(TIMESTAMP ${src} stamp "%s" UTC)
    string(APPEND key " ${src}@${stamp}")
  endforeach()
  if(key STREQUAL "${ORMEX_UNITY_KEY_${name}}")
    set(lines "${ORMEX_UNITY_GROUPS_${name}}")
  else()
    execute_process(
      COMMAND ${ORMEX_PYTHON} ${CMAKE_SOURCE_DIR}/tools/unity_batches.py --ctags ${ORMEX_CTAGS}
              --batch ${batch} --root ${root} ${srcs}
      OUTPUT_VARIABLE batches RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
      message(WARNING "${name}: the sources are compiled one by one (${errors})")
      set(${out} ${srcs} PARENT_SCOPE)
      return()
    endif()
    # The first line names the headers the sources include.
    string(REGEX MATCH "^#[^\n]*" headers "${batches}")
    string(SUBSTRING "${headers}" 1 -1 headers)
    string(REPLACE ":" ";" headers "${headers}")
    set(key "${batch} ${ORMEX_CTAGS}")
    foreach(src IN LISTS tool srcs headers)
      file(TIMESTAMP ${src} stamp "%s" UTC)
      string(APPEND key " ${src}@${stamp}")
    endforeach()
    set(ORMEX_UNITY_HEADERS_${name} "${headers}" CACHE INTERNAL "")
    set(ORMEX_UNITY_KEY_${name} "${key}" CACHE INTERNAL "")
    # One list item per output line (a cached value holds no line break).
    string(REPLACE "\n" ";" lines "${batches}")
    set(ORMEX_UNITY_GROUPS_${name} "${lines}" CACHE INTERNAL "")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${srcs}
                                                                 ${ORMEX_UNITY_HEADERS_${name}})
  set(result "")
  set(index 0)
  foreach(line IN LISTS lines)
    # One line per group, its sources separated by ':' (they hold no ':').
    string(REPLACE ":" ";" group "${line}")
    list(LENGTH group count)
    if(count EQUAL 0 OR line MATCHES "^#")
      continue()
    elseif(count EQUAL 1)
      list(APPEND result ${group})
      continue()
    endif()
    set(content "")
    foreach(src IN LISTS group)
      file(RELATIVE_PATH rel ${root} ${src})
      string(APPEND content "#include \"${rel}\"\n")
    endforeach()
    set(path ${CMAKE_BINARY_DIR}/generated/unity/${name}_${index}.cpp)
    file(CONFIGURE OUTPUT ${path} CONTENT "${content}")
    # GCC warns of a type that holds a type of the anonymous namespace when it is defined in
    # an included file, which a header shared by several objects would make a fault; each
    # source included here is in this object only.
    set_source_files_properties(${path} PROPERTIES
      COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>")
    list(APPEND result ${path})
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# ormex_add_unity_sources(TARGET ROOT BATCH src...): adds the sources to the target, in
# groups (ormex_unity_sources). The sources compiled within a group stay in the target, not
# compiled on their own, for the tools that list a target's files.
function(ormex_add_unity_sources target root batch)
  ormex_unity_sources(compiled ${target} ${root} ${batch} ${ARGN})
  set(grouped ${ARGN})
  list(REMOVE_ITEM grouped ${compiled})
  if(grouped)
    set_source_files_properties(${grouped} PROPERTIES HEADER_FILE_ONLY ON)
  endif()
  target_sources(${target} PRIVATE ${compiled} ${grouped})
endfunction()

function(ormex_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name})
  ormex_add_unity_sources(${name} ${CMAKE_SOURCE_DIR}/tests ${ORMEX_TESTS_UNITY_BATCH} ${T_SOURCES})
  ormex_test_compile_options(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock ormex_test_main
                                        ormex_test_paths)
  if(TARGET ormex_test_pch)
    # The precompiled header of tests/test_pch.h, made once for every test program.
    target_precompile_headers(${name} REUSE_FROM ormex_test_pch)
  endif()
  add_dependencies(${name} ormex_data)
  # CTest runs the tests a suite at a time, and each long test of tests/test_costs.cmake alone.
  ormex_batch_tests(${name} COSTS ${CMAKE_SOURCE_DIR}/tests/test_costs.cmake
                    PROPERTIES ENVIRONMENT "ORMEX_HOME=${CMAKE_BINARY_DIR}/bin"
                               FIXTURES_REQUIRED ormex_install_data)
endfunction()
