// The shell command and the pause.
#include "script/shell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/alerts.h"
#include "core/progress.h"
#include "platform/platform.h"
#include "script/args.h"
#include "script/interp.h"
#include "script/menus.h"

extern char **environ;

namespace ormex {

namespace {

bool gAskBeforeShell = false; // the running script came from outside the program
bool gShellAllowed = false;   // the user said yes for this run

using Clock = std::chrono::steady_clock;

// How long the command's group has to end after SIGTERM before it is killed: short, so that a
// run asked to quit ends within two seconds even when the shell ignores the request.
constexpr std::chrono::milliseconds kStopGrace{500};

// Stops the command's process group: SIGTERM to the whole group, then SIGKILL to whatever is
// left of it after the grace (a shell that ignores SIGTERM, or children that outlive their
// shell and would otherwise go on under init). The shell is always reaped.
void StopGroup(pid_t pid, int *status) {
    kill(-pid, SIGTERM);
    const Clock::time_point until = Clock::now() + kStopGrace;
    bool reaped = false;
    for (;;) {
        if (!reaped && waitpid(pid, status, WNOHANG) == pid) reaped = true;
        // The group id stays the shell's while one of its members lives, and is not given
        // to a new process meanwhile.
        if (reaped && kill(-pid, 0) != 0) return;
        if (Clock::now() > until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-pid, SIGKILL);
    if (!reaped)
        while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
        }
}

} // namespace

void AskBeforeShellCommands(bool ask) {
    gAskBeforeShell = ask;
    gShellAllowed = false;
}

i32 RunShellCommand(const std::string &command, bool *cancelled) {
    *cancelled = false;
    std::fflush(nullptr); // what the program wrote comes before what the command writes
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard input, output and error reach the command: the program's files,
    // sockets and pipes stay its own.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group (stopped as a whole), default signal handling and no blocked
    // signal, whatever the program set for itself.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGXFSZ})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETSIGDEF);
    const char *argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    const int rc =
        posix_spawn(&pid, "/bin/sh", &actions, &attr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return -1;

    // Waits without freezing for good: a long job, whose window shows after half a second;
    // Esc (or a request to quit the program) stops the command.
    LongJob job(32);
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) {
            status = -1;
            break;
        }
        if (job.Cancelled(0, 0)) {
            *cancelled = true;
            StopGroup(pid, &status);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    job.End();
    if (status == -1) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

namespace {

i32 System(const ScriptCommandArgs &args) {
    const std::string command = ArgString(args.values[0]);
    if (gAskBeforeShell && !gShellAllowed) {
        const std::string &source = ScriptMenuSource();
        const std::size_t slash = source.rfind('/');
        const std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
        const std::string question = "The script \"" + name + "\" wants to run a shell command:\n" +
                                     command + "\nAllow its shell commands?";
        if (AskUserNoYes(question.c_str()) != 1)
            ScriptFail("shell command refused: the script was not started from Ormex");
        gShellAllowed = true;
    }
    bool cancelled = false;
    const i32 status = RunShellCommand(command, &cancelled);
    // The program is on its way out: the run's status and output say that the script stopped.
    if (cancelled && QuitSignalPending()) StopScriptForQuit("shell command stopped");
    if (cancelled) ScriptFail("shell command stopped");
    if (status < 0) ScriptFail("cannot start the shell command");
    return status;
}

void Pause(const ScriptCommandArgs &args) {
    const f64 seconds = ArgFloat(args.values[0]);
    if (!(seconds > 0)) return;
    // Whole ticks of 1/60 s, as the program counts time; a quit request ends the wait.
    const f64 ticks = std::trunc(seconds * 60.0);
    const Clock::time_point until =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<f64>(std::fmin(ticks, 1e9) / 60.0));
    while (Clock::now() < until && !QuitSignalPending())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace

std::vector<ScriptCommand> ShellCommands() {
    return {
        {"system",
         {"e"},
         [](int, const ScriptCommandArgs &a) { System(a); },
         false,
         {"e"},
         [](int, const ScriptCommandArgs &a) { return MakeInt(System(a)); }},
        {"pause", {"e"}, [](int, const ScriptCommandArgs &a) { Pause(a); }},
    };
}

} // namespace ormex
