// The fixtures of the model's tests: their paths and their text.
#pragma once
#include <string>

#include "read_file.h"

namespace ormex::testing_util {

// A file of tests/fixtures.
inline std::string Fixture(const std::string &name) {
    return std::string(ORMEX_FIXTURES) + "/" + name;
}

} // namespace ormex::testing_util
