# Runs one fuzz replay program with a temporary folder of its own (TMPDIR) and fails when the
# program fails or leaves anything in that folder (its scratch folder must go with it).
#   cmake -DPROGRAM=... -DARGS="a;b;c" -DTMP=folder -P replay_in_own_tmpdir.cmake
file(REMOVE_RECURSE "${TMP}")
file(MAKE_DIRECTORY "${TMP}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "TMPDIR=${TMP}" "${PROGRAM}" ${ARGS}
                RESULT_VARIABLE rc)
file(GLOB left "${TMP}/*")
file(REMOVE_RECURSE "${TMP}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed: ${rc}")
endif()
if(left)
  message(FATAL_ERROR "${PROGRAM} left files in its temporary folder: ${left}")
endif()
