// A headless run of the whole program in a child process, for the tests that signal or watch
// a real run: a private installation in a temporary home (the build's data and a copy of its
// user folder without the preferences and recent files that a run writes at Quit), the start
// with the run's output in a file of that home, bounded waits and the signal that asks the
// run to quit. Every wait is bounded, so that a run that never stops fails the test instead of
// hanging it. The child gets none of the ORMEX_ variables of the test's environment (they
// would change its settings), only its home and the variables the test gives it.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace ormex::testing {

// Far beyond what starting the program and a stop need, even in a sanitizer build, and far
// below the overall time-outs of the program's own transfers (15 minutes).
constexpr std::chrono::seconds kChildRunBound{120};

class HeadlessChildRun : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ormex-childrun-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home_ = tmpl;
        const std::filesystem::path bin(ORMEX_BIN_DIR);
        std::filesystem::create_directory_symlink(bin / "_stuff_", home_ / "_stuff_");
        std::filesystem::copy(bin / "usrstuff", home_ / "usrstuff",
                              std::filesystem::copy_options::recursive);
        std::filesystem::remove(home_ / "usrstuff" / "Default.prf");
        std::filesystem::remove(home_ / "usrstuff" / "recfiles.ini");
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }

    // Starts `ormex --headless ARGS...` with ORMEX_HOME set to the home folder and the
    // variables of `extraEnv` ("NAME=value") added; its standard output and error go to
    // out.txt of the home folder. With fileSizeLimit_ set, the run starts under that limit on
    // the size of the files it writes (RLIMIT_FSIZE, as `ulimit -f` sets it), this process
    // keeping its own.
    void StartHeadless(std::vector<std::string> args,
                       const std::vector<std::string> &extraEnv = {}) {
        const std::string program = (std::filesystem::path(ORMEX_BIN_DIR) / "ormex").string();
        const std::string out = (home_ / "out.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> env = Environment(extraEnv);
        std::vector<char *> envp = Pointers(env);
        args.insert(args.begin(), {program, "--headless"});
        std::vector<char *> argv = Pointers(args);
        if (fileSizeLimit_ > 0) {
            posix_spawn_file_actions_destroy(&actions);
            // Only system calls between fork and exec: everything is made before.
            struct rlimit limit {};
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
            limit.rlim_cur = fileSizeLimit_;
            pid_ = fork();
            ASSERT_GE(pid_, 0);
            if (pid_ == 0) {
                const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0 || setrlimit(RLIMIT_FSIZE, &limit))
                    _exit(126);
                execve(program.c_str(), argv.data(), envp.data());
                _exit(127);
            }
            return;
        }
        const int spawned =
            posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0);
    }

    // The user a run started by StartHeadlessAsOrdinaryUser runs as when the tests run as
    // root (no other groups).
    static constexpr uid_t kOrdinaryUser = 65534;
    // Whether the user StartHeadlessAsOrdinaryUser runs as may run the program of this build
    // (its folders reachable: a build below a folder private to root is not).
    static bool OrdinaryUserCanRunTheProgram() {
        if (geteuid() != 0) return true;
        const std::filesystem::path bin(ORMEX_BIN_DIR);
        const pid_t child = fork();
        if (child < 0) return false;
        if (child == 0) {
            const bool can = setgroups(0, nullptr) == 0 && setgid(kOrdinaryUser) == 0 &&
                             setuid(kOrdinaryUser) == 0 &&
                             access((bin / "ormex").c_str(), X_OK) == 0 &&
                             access((bin / "_stuff_").c_str(), R_OK | X_OK) == 0;
            _exit(can ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // The home folder and all in it (links apart) kOrdinaryUser's, user and group (the tests
    // run as root).
    void GiveHomeToOrdinaryUser() {
        for (const auto &e : std::filesystem::recursive_directory_iterator(home_)) {
            if (!e.is_symlink()) {
                ASSERT_EQ(chown(e.path().c_str(), kOrdinaryUser, kOrdinaryUser), 0);
            }
        }
        ASSERT_EQ(chown(home_.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    }
    // As StartHeadless, but the run is an ordinary user's: the tests' own user, or, when the
    // tests run as root, user and group kOrdinaryUser, to whom the home folder is given
    // (unless giveHome is false: the test made the home that user's as it wants it).
    void StartHeadlessAsOrdinaryUser(std::vector<std::string> args, bool giveHome = true) {
        const bool root = geteuid() == 0;
        if (root && giveHome) {
            ASSERT_NO_FATAL_FAILURE(GiveHomeToOrdinaryUser());
        }
        const std::string program = (std::filesystem::path(ORMEX_BIN_DIR) / "ormex").string();
        const std::string out = (home_ / "out.txt").string();
        std::vector<std::string> env = Environment({});
        std::vector<char *> envp = Pointers(env);
        args.insert(args.begin(), {program, "--headless"});
        std::vector<char *> argv = Pointers(args);
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0) _exit(120);
            if (root && (setgroups(0, nullptr) != 0 || setgid(kOrdinaryUser) != 0 ||
                         setuid(kOrdinaryUser) != 0))
                _exit(121);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(122);
        }
    }

    // Every name in the run's download folder (none when it is missing).
    std::vector<std::string> Downloaded() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto &e : std::filesystem::directory_iterator(home_ / "download", ec))
            names.push_back(e.path().filename().string());
        return names;
    }

    // What the run printed so far.
    std::string Output() const {
        std::ifstream in(home_ / "out.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Whether the run has ended (its exit status then in exitStatus_).
    bool Ended() {
        if (pid_ <= 0) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
        pid_ = -1;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }

    // Waits (bounded) until `done()` holds; false when the run ended first or the bound passed.
    template <class Done> bool WaitUntil(Done done) {
        const auto until = std::chrono::steady_clock::now() + kChildRunBound;
        while (std::chrono::steady_clock::now() < until) {
            if (done()) return true;
            if (Ended()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Waits (bounded) for the end: the exit status (128 + the signal of a run a signal ended),
    // -1 when it runs on.
    int WaitForEnd() {
        const auto until = std::chrono::steady_clock::now() + kChildRunBound;
        while (std::chrono::steady_clock::now() < until) {
            if (Ended()) return exitStatus_;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    // Sends SIGTERM and waits (bounded) for the end, as WaitForEnd. A run that has already
    // ended gets no signal (its process id may be another process's by now).
    int TerminateAndWait() {
        if (pid_ > 0) kill(pid_, SIGTERM);
        return WaitForEnd();
    }

    // The tests' environment without its ORMEX_ variables, with the home folder and extraEnv.
    std::vector<std::string> Environment(const std::vector<std::string> &extraEnv) const {
        std::vector<std::string> env;
        for (char **e = environ; *e; ++e)
            if (std::string(*e).rfind("ORMEX_", 0) != 0) env.push_back(*e);
        env.push_back("ORMEX_HOME=" + home_.string());
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        return env;
    }
    // What execve takes: the strings' characters, then a null.
    static std::vector<char *> Pointers(std::vector<std::string> &strings) {
        std::vector<char *> out;
        for (std::string &s : strings)
            out.push_back(s.data());
        out.push_back(nullptr);
        return out;
    }

    std::filesystem::path home_;
    pid_t pid_ = -1;
    int exitStatus_ = -1;
    rlim_t fileSizeLimit_ = 0; // none
};

} // namespace ormex::testing
