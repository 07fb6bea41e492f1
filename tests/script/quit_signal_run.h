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

    // The time (ns) the program has waited for a processor so far, from the scheduler's
    // figures of its main thread (/proc/PID/schedstat: run time, wait time, slices); -1 once
    // it has been reaped.
    long long RunDelayNs() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/schedstat");
        long long run = 0, delay = -1;
        if (!(stat >> run >> delay)) return -1;
        return delay;
    }

    // TerminateAndWait, with the time from the signal to the end in `elapsed`, less the time
    // the program waited for a processor meanwhile: on a loaded machine the clock also counts
    // that wait, which says nothing of how soon the program heard the signal. The end is seen
    // before the run is reaped (WNOWAIT), so that its figures can still be read.
    int TerminateAndTime(std::chrono::milliseconds *elapsed) {
        const long long delay0 = RunDelayNs();
        long long delay1 = delay0;
        const auto start = std::chrono::steady_clock::now();
        auto end = start;
        if (pid_ > 0) kill(pid_, SIGTERM);
        const auto until = start + kChildRunBound;
        while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
            siginfo_t info{};
            const bool ended =
                waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == pid_;
            end = std::chrono::steady_clock::now();
            const long long d = RunDelayNs();
            if (d >= 0) delay1 = d;
            if (ended) break;
            std::this_thread::sleep_for(5ms);
        }
        const int status = WaitForEnd();
        const long long waited = delay0 >= 0 && delay1 >= delay0 ? delay1 - delay0 : 0;
        const auto clock = std::chrono::duration_cast<std::chrono::milliseconds>(end - start);
        *elapsed = clock - std::chrono::milliseconds(waited / 1000000);
        std::printf("ended %lld ms after the signal (%lld ms on the clock, %lld ms of it waiting "
                    "for a processor)\n",
                    static_cast<long long>(elapsed->count()), static_cast<long long>(clock.count()),
                    waited / 1000000);
        return status;
    }
};

} // namespace ormex::testing
