// Starting other programs with an argument list (posix_spawn: never a shell, so no
// argument is ever interpreted as a command), and the desktop's xdg-open.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/backend.h"

extern char **environ;

namespace ormex {

bool SpawnProgram(const std::vector<std::string> &argv, const SpawnOptions &options,
                  int *exitStatus) {
    if (exitStatus) *exitStatus = -1;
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

    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    if (!options.wait) {
        // Reap it when it ends so that it leaves no zombie: a detached waiter is not
        // needed, SIGCHLD stays default; the next spawn's waitpid(-1) sweeps finished ones.
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        return true;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    if (exitStatus) *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // posix_spawnp reports a program that cannot be executed as exit status 127.
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

} // namespace ormex
