# The tests of a GoogleTest program as CTest tests, in batches. Each test named in the costs
# file (tests/test_costs.cmake: the long ones) is a CTest test of its own, with its expected
# time as its COST, so that CTest starts it first and spreads the long ones over the jobs;
# the other tests run together, whole suites in the order the program lists them, in batches
# of at least ORMEX_TEST_BATCH_TESTS tests (32; a larger suite is a batch of its own), one run
# of the program for each, as the CTest test named by the batch's suites ("SUITE.*", or
# "A.*:B.*:C.*", the GoogleTest filter of the batch less its long tests). A start of a
# sanitized test program costs about a quarter of a
# second of CPU time (its instrumented globals are registered and its whole memory scanned
# for leaks at exit), more than most tests themselves: one start per test made most of the
# test programs' time (docs/performance.md). The tests of a program run in one process as
# they do when the program is run by hand; each fixture starts from the program's start
# state (tests/start_state.h).
#
# ormex_batch_tests(TARGET COSTS FILE [BATCH_TESTS N] [PROPERTIES name value...]), at configure
# time (BATCH_TESTS: the least tests of a batch, ORMEX_TEST_BATCH_TESTS by default): the program's
# tests are listed after each link (cmake/ListTests.cmake), and CTest makes the batches of
# that list when it starts (ormex_test_batches below, from a file of TEST_INCLUDE_FILES), so
# that a changed costs file needs no new link. The tests run in the build's bin/ folder with
# the further test properties given. The program's main function must be tests/test_main.cpp:
# a run that skipped every test it ran ends with the status 77, which CTest counts as skipped.

set(ORMEX_TEST_BATCHES_FILE ${CMAKE_CURRENT_LIST_FILE})
# How many tests a batch gathers at least (-DORMEX_TEST_BATCH_TESTS=N; 1: a batch a suite).
if(NOT DEFINED ORMEX_TEST_BATCH_TESTS)
  set(ORMEX_TEST_BATCH_TESTS 32)
endif()

function(ormex_batch_tests target)
  cmake_parse_arguments(B "" "COSTS;BATCH_TESTS" "PROPERTIES" ${ARGN})
  if(NOT B_BATCH_TESTS)
    set(B_BATCH_TESTS ${ORMEX_TEST_BATCH_TESTS})
  endif()
  set(list ${CMAKE_CURRENT_BINARY_DIR}/${target}.tests)
  get_filename_component(dir ${ORMEX_TEST_BATCHES_FILE} DIRECTORY)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOUT=${list}
            -DWORKDIR=${CMAKE_BINARY_DIR}/bin -P ${dir}/ListTests.cmake
    BYPRODUCTS ${list}
    VERBATIM)
  set(properties "")
  foreach(item IN LISTS B_PROPERTIES)
    string(APPEND properties " [==[${item}]==]")
  endforeach()
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches.cmake)
  file(GENERATE OUTPUT ${include} CONTENT
"include([==[${ORMEX_TEST_BATCHES_FILE}]==])
set(ormex_batch_size ${B_BATCH_TESTS})
ormex_test_batches([==[$<TARGET_FILE:${target}>]==] [==[${list}]==] [==[${B_COSTS}]==]
                   [==[${CMAKE_BINARY_DIR}/bin]==]${properties})
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# SKIP_RETURN_CODE: the status of a run that skipped every test it ran (tests/test_main.cpp).
set(ormex_batch_skipped 77)

# ormex_test_batches(PROGRAM LIST COSTS WORKDIR PROPERTIES...), at CTest's start: the CTest
# tests of the program whose test list is the file LIST.
function(ormex_test_batches program list costs workdir)
  if(NOT EXISTS "${list}")
    get_filename_component(name "${program}" NAME)
    add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
    return()
  endif()
  # The costs file sets ormex_test_costs: a test's name, then its seconds.
  include("${costs}")
  list(LENGTH ormex_test_costs n)
  foreach(i RANGE 1 ${n} 2)
    math(EXPR name_index "${i} - 1")
    list(GET ormex_test_costs ${name_index} name)
    list(GET ormex_test_costs ${i} cost)
    set("cost_${name}" ${cost})
  endforeach()
  file(STRINGS "${list}" lines)
  set(suites "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
      # A suite: "Suite." or "Prefix/Suite.  # TypeParam = ...".
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(tests_${suite} "")
    elseif(line MATCHES "^  ([^ ]+)")
      # A test of it: "  Test" or "  Test/Name  # GetParam() = ...".
      list(APPEND tests_${suite} "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(common WORKING_DIRECTORY "${workdir}" SKIP_RETURN_CODE ${ormex_batch_skipped} ${ARGN})
  # The suites of the batch being filled: their filters, the long tests they leave out, and
  # how many tests they hold.
  set(batch_suites "")
  set(batch_alone "")
  set(batch_count 0)
  foreach(suite IN LISTS suites)
    set(rest "")
    set(alone "")
    foreach(test IN LISTS tests_${suite})
      if(DEFINED "cost_${suite}.${test}")
        list(APPEND alone "${suite}.${test}")
      else()
        list(APPEND rest "${suite}.${test}")
      endif()
    endforeach()
    foreach(test IN LISTS alone)
      add_test("${test}" "${program}" "--gtest_filter=${test}" --gtest_also_run_disabled_tests)
      set_tests_properties("${test}" PROPERTIES ${common} COST ${cost_${test}})
    endforeach()
    if(rest)
      list(APPEND batch_suites "${suite}.*")
      list(APPEND batch_alone ${alone})
      list(LENGTH rest count)
      math(EXPR batch_count "${batch_count} + ${count}")
      if(batch_count GREATER_EQUAL ormex_batch_size)
        _ormex_add_batch()
      endif()
    endif()
  endforeach()
  if(batch_suites)
    _ormex_add_batch()
  endif()
endfunction()

# The CTest test of the suites gathered in ormex_test_batches (batch_suites, less the long
# tests in batch_alone): named by its suites' filters ("Suite.*" or "A.*:B.*"), one start of
# the program for all of them.
macro(_ormex_add_batch)
  list(JOIN batch_suites ":" batch_name)
  set(batch_filter "${batch_name}")
  if(batch_alone)
    list(JOIN batch_alone ":" batch_others)
    string(APPEND batch_filter ":-${batch_others}")
  endif()
  # The expected time of the batch, for CTest's order on a build folder it has not timed:
  # half a second a test (the median test took 0.45 s in a run on two cores).
  math(EXPR batch_whole "${batch_count} / 2")
  math(EXPR batch_half "${batch_count} % 2 * 5")
  add_test("${batch_name}" "${program}" "--gtest_filter=${batch_filter}" --gtest_also_run_disabled_tests)
  set_tests_properties("${batch_name}" PROPERTIES ${common} COST "${batch_whole}.${batch_half}")
  set(batch_suites "")
  set(batch_alone "")
  set(batch_count 0)
endmacro()
