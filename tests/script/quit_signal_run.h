// A headless run of the whole program in a child process, asked to quit by a signal: its
// start in a private installation, waits on its output or its reading of a file, the signal
// and the wait for its end (bounded, so that a run that never stops fails the test).
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "script_fixture.h"

extern char **environ;

namespace ormex::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kBound = 120s; // far beyond what a stop needs, even in a sanitizer build

class QuitSignalRun : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ormex-quitrun-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home_ = tmpl;
        // A private installation: the program's data and a copy of the user's folder.
        const fs::path bin(ORMEX_BIN_DIR);
        fs::create_directory_symlink(bin / "_stuff_", home_ / "_stuff_");
        fs::copy(bin / "usrstuff", home_ / "usrstuff", fs::copy_options::recursive);
        fs::remove(home_ / "usrstuff" / "Default.prf");
        fs::remove(home_ / "usrstuff" / "recfiles.ini");
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(home_, ec);
    }

    // Starts `ormex --headless ARGS...` with its output in a file of the home folder.
    void Start(const fs::path &document) { Start(std::vector<std::string>{document.string()}); }
    void Start(std::vector<std::string> args) {
        const std::string program = (fs::path(ORMEX_BIN_DIR) / "ormex").string();
        const std::string out = (home_ / "out.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> env;
        for (char **e = environ; *e; ++e)
            if (std::string(*e).rfind("ORMEX_HOME=", 0) != 0) env.push_back(*e);
        env.push_back("ORMEX_HOME=" + home_.string());
        std::vector<char *> envp;
        for (std::string &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        args.insert(args.begin(), "--headless");
        args.insert(args.begin(), program);
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()),
                  0);
        posix_spawn_file_actions_destroy(&actions);
    }

    bool WaitForReading(const fs::path &file) { return WaitFor("", file); }

    std::string Output() const { return ormex::ReadFile(home_ / "out.txt"); }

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
        const auto until = std::chrono::steady_clock::now() + kBound;
        while (std::chrono::steady_clock::now() < until) {
            if (!text.empty() && Output().find(text) != std::string::npos) return true;
            if (!file.empty() && Reading(file)) return true;
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // Sends SIGTERM and waits (bounded) for the end; its exit status, -1 when it did not end.
    int TerminateAndWait() {
        kill(pid_, SIGTERM);
        const auto until = std::chrono::steady_clock::now() + kBound;
        int status = 0;
        while (std::chrono::steady_clock::now() < until) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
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
        const auto until = std::chrono::steady_clock::now() + kBound;
        while (std::chrono::steady_clock::now() < until) {
            const double now = CpuSeconds();
            if (now < 0 || waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            if (now - from >= seconds) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // TerminateAndWait, with the real time from the signal to the end in `elapsed`.
    int TerminateAndTime(std::chrono::milliseconds *elapsed) {
        const auto start = std::chrono::steady_clock::now();
        const int status = TerminateAndWait();
        *elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        return status;
    }

    fs::path home_;
    pid_t pid_ = -1;
};

} // namespace ormex::testing
