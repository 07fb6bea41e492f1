// A headless run of the whole program in a child process, asked to quit by a signal: waits on
// its output, its reading of a file or its processor time, the signal and the wait for its
// end (the child itself, its private installation and the bounds: headless_child_run.h).
#pragma once
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "headless_child_run.h"
#include "script_fixture.h"

namespace ormex::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kBound = kChildRunBound;

class QuitSignalRun : public HeadlessChildRun {
  protected:
    // Starts `ormex --headless ARGS...` (HeadlessChildRun::StartHeadless).
    void Start(const fs::path &document) { StartHeadless({document.string()}); }
    void Start(std::vector<std::string> args) { StartHeadless(std::move(args)); }

    bool WaitForReading(const fs::path &file) { return WaitFor("", file); }

    // Whether the program holds `file` open and has read more than a megabyte of it.
    bool Reading(const fs::path &file) const {
        std::error_code ec;
        const std::string proc = "/proc/" + std::to_string(pid_);
        for (const auto &fd : fs::directory_iterator(proc + "/fd", ec)) {
            std::error_code lec;
            if (fs::read_symlink(fd.path(), lec) != file) continue;
            std::ifstream info(proc + "/fdinfo/" + fd.path().filename().string());
            std::string key;
            long long pos = 0;
            if (info >> key >> pos && key == "pos:" && pos > (1 << 20)) return true;
        }
        return false;
    }

    // Waits until the program prints `text` (a script) or reads `file` (a load).
    bool WaitFor(const std::string &text, const fs::path &file = {}) {
        return WaitUntil([&] {
            return (!text.empty() && Output().find(text) != std::string::npos) ||
                   (!file.empty() && Reading(file));
        });
    }

    // What a run that went the road of Quit leaves: its preferences and recent files.
    void ExpectQuitRoad(const std::string &what) {
        EXPECT_TRUE(fs::exists(home_ / "usrstuff" / "Default.prf")) << what << "\n" << Output();
        EXPECT_TRUE(fs::exists(home_ / "usrstuff" / "recfiles.ini")) << what << "\n" << Output();
    }

    // The processor time the program has used so far (seconds), -1 once it has ended.
    double CpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text;
        if (!std::getline(stat, text)) return -1;
        // The fields after the command name in parentheses: utime and stime are the 12th
        // and 13th of them, in clock ticks.
        std::istringstream rest(text.substr(text.rfind(')') + 2));
        std::string field;
        unsigned long long utime = 0, stime = 0;
        for (int i = 1; i <= 13 && rest >> field; ++i) {
            if (i == 12) utime = std::stoull(field);
            if (i == 13) stime = std::stoull(field);
        }
        return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

    // Waits until the program has computed `seconds` more of processor time: after the line
    // that comes just before a job, proof that the run is inside it.
    bool WaitComputing(double seconds) {
        const double from = CpuSeconds();
        return WaitUntil([&] {
            const double now = CpuSeconds();
            return now >= 0 && now - from >= seconds;
        });
    }
};

} // namespace ormex::testing
