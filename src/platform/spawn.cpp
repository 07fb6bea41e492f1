// Starting other programs with an argument list (posix_spawn: never a shell, so no
// argument is ever interpreted as a command), and the desktop's xdg-open.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/backend.h"

extern char **environ;

namespace ormex {

std::string RunningProgramFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || self.empty()) return {};
    return self.parent_path().string();
}

namespace {

// Programs started without waiting whose end nobody asked about (xdg-open): reaped by the
// next spawn so that they leave no zombie. Only these are reaped there, never a child
// another caller is watching (StartChildProgram).
std::vector<pid_t> &Detached() {
    static std::vector<pid_t> pids;
    return pids;
}

void ReapDetached() {
    auto &pids = Detached();
    for (size_t i = 0; i < pids.size();) {
        if (waitpid(pids[i], nullptr, WNOHANG) != 0) {
            pids[i] = pids.back();
            pids.pop_back();
        } else {
            ++i;
        }
    }
}

bool Start(const std::vector<std::string> &argv, const SpawnOptions &options, pid_t *pid) {
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.stdoutPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, options.stdoutPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    if (!options.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
    // A signal the program ignores stays ignored across exec: the file-size signal, which
    // the program takes as a failed write, gets its default back.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    const int rc = posix_spawnp(pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0;
}

int StatusOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

bool SpawnProgram(const std::vector<std::string> &argv, const SpawnOptions &options,
                  int *exitStatus) {
    if (exitStatus) *exitStatus = -1;
    ReapDetached();
    pid_t pid = 0;
    if (!Start(argv, options, &pid)) return false;
    if (!options.wait) {
        Detached().push_back(pid);
        return true;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    if (exitStatus) *exitStatus = StatusOf(status);
    // posix_spawnp reports a program that cannot be executed as exit status 127.
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

bool StartChildProgram(const std::vector<std::string> &argv, const SpawnOptions &options,
                       long *child) {
    ReapDetached();
    pid_t pid = 0;
    if (!Start(argv, options, &pid)) return false;
    if (child) *child = pid;
    return true;
}

int PollChildProgram(long child, int *exitStatus) {
    int status = 0;
    pid_t r;
    while ((r = waitpid(static_cast<pid_t>(child), &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (r == 0) return 0;
    if (r < 0) return -1;
    if (exitStatus) *exitStatus = StatusOf(status);
    return 1;
}

int WaitChildProgram(long child) {
    int status = 0;
    while (waitpid(static_cast<pid_t>(child), &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return StatusOf(status);
}

void StopChildProgram(long child) {
    if (child <= 0) return;
    kill(static_cast<pid_t>(child), SIGTERM);
    // A child that does not end on the request within the grace is killed: a stop never
    // waits on what the child chooses to do.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < until) {
        if (PollChildProgram(child, nullptr) != 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(static_cast<pid_t>(child), SIGKILL);
    WaitChildProgram(child);
}

} // namespace ormex
