// The id of a process that surely does not run, for the tests of what a dead run left.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

namespace ormex::testing_util {

// A child started and reaped: its id names no process (until the system reuses it, which
// takes a full turn of the process ids).
inline long DeadPid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return static_cast<long>(child);
}

} // namespace ormex::testing_util
