// A headless run asked to quit by SIGTERM, measured by the processor time it spends after the
// signal: the clock of a loaded machine also counts the time the program waits for a
// processor, its processor time does not. kQuitCpu is "within two seconds" of a release
// build with the allowance of the sanitizer build, as for the desktop quit-signal runs.
#pragma once
#include <sys/resource.h>

#include "quit_signal_run.h"

namespace ormex::testing {

constexpr double kQuitCpu = 3.0; // seconds of processor time after the signal

class QuitSignalCpuRun : public QuitSignalRun {
  protected:
    // Sends SIGTERM and waits (bounded) for the end; its exit status (-1: it did not end), the
    // processor time spent after the signal and the clock's time.
    int TerminateAndMeasure(double *cpuAfter, std::chrono::milliseconds *wall) {
        const double before = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        kill(pid_, SIGTERM);
        double last = before;
        const auto until = start + kBound;
        while (std::chrono::steady_clock::now() < until) {
            // An ended run keeps its times readable until it is waited for.
            const double now = CpuSeconds();
            if (now >= 0) last = now;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                *cpuAfter = last - before;
                *wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    // Waits (bounded) for the run to end by itself; its exit status (-1: it did not end) and
    // the processor time it used.
    int WaitForEnd(double *cpuSeconds) {
        const auto until = std::chrono::steady_clock::now() + kBound;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            rusage usage{};
            if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
                pid_ = -1;
                *cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
};

} // namespace ormex::testing
