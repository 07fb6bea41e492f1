// The fixtures of the model's tests: their paths and their text.
#pragma once
#include <fstream>
#include <sstream>
#include <string>

namespace ormex::testing_util {

// A file of tests/fixtures.
inline std::string Fixture(const std::string &name) {
    return std::string(ORMEX_FIXTURES) + "/" + name;
}

// A whole file as it is on disk.
inline std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace ormex::testing_util
