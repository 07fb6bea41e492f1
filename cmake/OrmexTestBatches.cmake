# The tests of a GoogleTest program as CTest tests, in batches. Each test named in the costs
# file (tests/test_costs.cmake: the long ones) is a CTest test of its own, with its expected
# time as its COST, so that CTest starts it first and spreads the long ones over the jobs;
# the other tests of a suite run together, one run of the program for the suite, as the
# CTest test "SUITE.*". A start of a sanitized test program costs about a quarter of a
# second of CPU time (its instrumented globals are registered and its whole memory scanned
# for leaks at exit), more than most tests themselves: one start per test made most of the
# test programs' time (docs/performance.md). The tests of a program run in one process as
# they do when the program is run by hand; each fixture starts from the program's start
# state (tests/start_state.h).
#
# ormex_batch_tests(TARGET COSTS FILE [PROPERTIES name value...]), at configure time: the program's
# tests are listed after each link (cmake/ListTests.cmake), and CTest makes the batches of
# that list when it starts (ormex_test_batches below, from a file of TEST_INCLUDE_FILES), so
# that a changed costs file needs no new link. The tests run in the build's bin/ folder with
# the further test properties given. The program's main function must be tests/test_main.cpp:
# a run that skipped every test it ran ends with the status 77, which CTest counts as skipped.

set(ORMEX_TEST_BATCHES_FILE ${CMAKE_CURRENT_LIST_FILE})

function(ormex_batch_tests target)
  cmake_parse_arguments(B "" "COSTS" "PROPERTIES" ${ARGN})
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
      set(filter "${suite}.*")
      if(alone)
        list(JOIN alone ":" others)
        string(APPEND filter ":-${others}")
      endif()
      # The expected time of the batch, for CTest's order on a build folder it has not timed:
      # half a second a test (the median test took 0.45 s in a run on two cores).
      list(LENGTH rest count)
      math(EXPR whole "${count} / 2")
      math(EXPR half "${count} % 2 * 5")
      add_test("${suite}.*" "${program}" "--gtest_filter=${filter}" --gtest_also_run_disabled_tests)
      set_tests_properties("${suite}.*" PROPERTIES ${common} COST "${whole}.${half}")
    endif()
  endforeach()
endfunction()
