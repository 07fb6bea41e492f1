// Helpers shared by the checks of the generated installation data: whole-file and
// line-by-line reads, fixed-column fields, and the re-run of a generator against the
// committed files.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_python.h"

namespace ormex::test {

inline std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Lines of a file, with CR, LF or CR LF ends.
inline std::vector<std::string> ReadLines(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    if (!in) return lines;
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string cur;
    for (size_t i = 0; i < all.size(); ++i) {
        char c = all[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

// The part of a line from a 1-based column on ("" when the line is shorter).
inline std::string From(const std::string &line, size_t col) {
    return line.size() >= col ? line.substr(col - 1) : std::string();
}
// Columns first to last (1-based, inclusive), padded with blanks where the line is shorter.
inline std::string Cols(const std::string &line, size_t first, size_t last) {
    std::string s = line.size() >= first ? line.substr(first - 1, last - first + 1) : "";
    s.resize(last - first + 1, ' ');
    return s;
}

// Runs "python3 tools/<script> <args> <temporary folder>" from the source tree and compares
// every file it writes with the file of the same name in <committed>; returns a failure text,
// empty on success.
inline std::string RegenerateAndCompare(const std::string &script, const std::string &args,
                                        const std::string &committed, size_t expectedFiles) {
    namespace fs = std::filesystem;
    std::string root = std::string(ORMEX_FIXTURES) + "/../..";
    fs::path out =
        fs::temp_directory_path() / ("ormex_regen_" + script + "_" + std::to_string(getpid()));
    fs::remove_all(out);
    fs::create_directories(out);
    std::string cmd = "cd '" + root + "' && '" + std::string(ORMEX_TEST_PYTHON) + "' tools/" +
                      script + " " + args + " '" + out.string() + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return "generator failed: " + cmd;
    std::string problems;
    size_t n = 0;
    for (const auto &e : fs::directory_iterator(out)) {
        ++n;
        std::string name = e.path().filename().string();
        if (ReadAll(e.path().string()) != ReadAll(root + "/" + committed + "/" + name))
            problems += " " + name;
    }
    fs::remove_all(out);
    if (n != expectedFiles) return "generator wrote " + std::to_string(n) + " files";
    return problems.empty() ? "" : "differs from the committed file:" + problems;
}

inline bool HavePython() {
    const std::string cmd =
        "'" + std::string(ORMEX_TEST_PYTHON) + "' -c 'import sys' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}
inline bool HaveShared(const std::string &rel) {
    return std::filesystem::exists(std::string(ORMEX_SHARED_DATA) + "/" + rel);
}

} // namespace ormex::test
