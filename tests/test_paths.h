// Where a test program finds the repository's fixtures (tests/fixtures), the public data
// beside the repository and the build's program folder (bin/). The paths are compiled into
// one small generated object of the build (test_paths.cpp), not into the test sources, so
// that a test source compiles to the same object in every clone (and the compiler cache
// serves a clone in another folder). Every test source gets this header first (through the
// test programs' precompiled header, tests/test_pch.h, or on its own: tests/CMakeLists.txt).
#pragma once

const char *OrmexTestFixturesDir();
const char *OrmexTestSharedDataDir();
const char *OrmexTestBinDir();

#define ORMEX_FIXTURES (OrmexTestFixturesDir())
#define ORMEX_SHARED_DATA (OrmexTestSharedDataDir())
#define ORMEX_BIN_DIR (OrmexTestBinDir())
