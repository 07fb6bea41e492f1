# Lists the tests of a GoogleTest program into a file, after each link of the program:
#   cmake -DPROGRAM=... -DOUT=... -DWORKDIR=... -P ListTests.cmake
# CTest reads the list (cmake/OrmexTestBatches.cmake) when it starts. The list is written to
# a new file that then replaces OUT, so that a failed or stopped listing leaves no partial
# list behind.
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKDIR}"
                TIMEOUT 60
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "Listing the tests of ${PROGRAM} failed (${status}):\n${listing}${errors}")
endif()
file(WRITE "${OUT}.new" "${listing}")
file(RENAME "${OUT}.new" "${OUT}")
