// The whole text of a file, for the test helpers of every test program: one reader, so that
// the fixtures of different programs (and the sources compiled together in one group) see one
// ReadFile.
#pragma once
#include <fstream>
#include <sstream>
#include <string>

namespace ormex::testing_util {

// A whole file as it is on disk; empty when it cannot be read.
inline std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace ormex::testing_util
