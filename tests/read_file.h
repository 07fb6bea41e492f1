// The whole text of a file, for the test helpers of every test program: one reader, so that
// the fixtures of different programs (and the sources compiled together in one group) see one
// ReadFile.
#pragma once
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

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

// The whole text of a gzip file (a plain file is read as it is), expanded; empty when it cannot
// be read. The fixtures' entries are kept compressed.
inline std::string ReadGzipped(const std::string &path) {
    std::string text;
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in) return text;
    char block[65536];
    int n;
    while ((n = gzread(in, block, sizeof block)) > 0)
        text.append(block, static_cast<std::size_t>(n));
    gzclose(in);
    return text;
}

// The whole file `name` of the folder open as `folder` (a descriptor the caller holds), the
// name itself never followed: a test that looks at what landed in a folder whose path is
// being swapped reads that very folder. Empty when it cannot be read (a link included).
inline std::string ReadFileAt(int folder, const std::string &name) {
    const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return "";
    std::string text;
    char block[4096];
    ssize_t n;
    while ((n = read(fd, block, sizeof block)) > 0)
        text.append(block, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

} // namespace ormex::testing_util
