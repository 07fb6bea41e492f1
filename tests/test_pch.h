// The headers that nearly every test source includes, compiled once into the precompiled
// header shared by all test programs when the build is configured with -DORMEX_TESTS_PCH=ON
// (tests/CMakeLists.txt, off by default): GoogleTest's header alone costs seconds of compile
// time per test object. Every test source still includes what it uses itself, so it
// compiles the same without the precompiled header.
#pragma once

#include "test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>
