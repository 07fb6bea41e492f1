// Helpers of the preferences-file tests: a scratch folder, whole-file reads and writes,
// and the fixture that starts each test from the reset of all globals.
#pragma once
#include "core/reset.h"
#include "prefs/window_geometry.h"
#include "read_file.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ormex::test {

inline std::string ReadAll(const std::string &path) {
    return testing_util::ReadFile(path);
}

inline void WriteAll(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Splits on LF only (the writer's line end).
inline std::vector<std::string> SplitLines(const std::string &text) {
    std::vector<std::string> lines;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

inline std::string JoinLines(const std::vector<std::string> &lines) {
    std::string out;
    for (const std::string &l : lines)
        out += l + "\n";
    return out;
}

class PrefsFixture : public ::testing::Test {
  protected:
    std::string dir;

    void SetUp() override {
        ResetAllGlobals();
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = (std::filesystem::temp_directory_path() /
               (std::string("ormex_prefs_") + info->test_suite_name() + "_" + info->name()))
                  .string();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string PathOf(const std::string &name) const { return dir + "/" + name; }

    // Index in `lines` of value line `n` (from 1) of the section whose header begins with
    // `header`.
    static std::size_t LineIndex(const std::vector<std::string> &lines, const std::string &header,
                                 int n) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(header + " Preferences", 0) == 0)
                return i + static_cast<std::size_t>(n);
        ADD_FAILURE() << "no header " << header;
        return 0;
    }
};

} // namespace ormex::test
