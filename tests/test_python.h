// The Python interpreter itself (not a version manager's shim in front of it: pyenv's shim
// took 2-4 s a start on the development machine), found while configuring
// (tests/CMakeLists.txt) and compiled into the generated object of test_paths.h, for the tests
// that run a Python script.
#pragma once

const char *OrmexTestPython();

#define ORMEX_TEST_PYTHON (OrmexTestPython())
