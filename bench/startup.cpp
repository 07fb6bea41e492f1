// The whole program started headless (`ormex --headless FILE`, the executable beside this
// one): start-up alone, and start-up with loading the real ten-chain entry 1ojx tiled 1, 5,
// 10 and 20 times, until the program has quit. Wall time per run and the child's peak
// memory; the cost of the load must grow linearly with the atoms (growth exponents from
// BM_StartAndLoadGrowth). A run that fails stops its benchmark with the reason: the
// program's exit status or signal and its last line of output.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "growth_exponent.h"
#include "tiled_entry.h"

extern char **environ;

namespace {

std::string Program() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ormex").string();
}

// Runs the program on `document` (none when empty): an empty answer when it ran to a clean
// end, else why not (the last line the program wrote included).
std::string RunHeadless(const std::string &document, long *peakKb) {
    const std::string program = Program();
    std::vector<std::string> args = {program, "--headless"};
    if (!document.empty()) args.push_back(document);
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string errors = ormex::bench::ScratchFolder() + "/output.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return program + " could not be started: " + std::strerror(rc);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return "the program could not be waited for";
    *peakKb = usage.ru_maxrss;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    std::string last, line;
    for (std::ifstream in(errors); std::getline(in, line);)
        if (!line.empty()) last = line;
    const std::string how = WIFEXITED(status)
                                ? "ended with status " + std::to_string(WEXITSTATUS(status))
                                : "was ended by signal " + std::to_string(WTERMSIG(status));
    return program + " " + how + (last.empty() ? "" : ": " + last);
}

// Every run must succeed: the first that does not ends the benchmark with its reason (the
// benchmark library then reports the error in place of a time). The wall time per run of
// each size goes to the growth series "start and load" (BM_StartAndLoadGrowth reports the
// exponents); the library's own complexity fit is not used, as it crashed the program when
// every run of its series had failed.
void Run(benchmark::State &state, const std::string &document, long atoms) {
    long peak = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const std::string why = RunHeadless(document, &peak);
        if (!why.empty()) {
            state.SkipWithError(why.c_str());
            return;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (atoms > 0)
        ormex::bench::RecordGrowth("start and load", static_cast<double>(atoms),
                                   seconds / static_cast<double>(state.iterations()));
    state.counters["atoms"] = static_cast<double>(atoms);
    state.counters["peak_rss_kb"] = static_cast<double>(peak);
}

void BM_StartHeadless(benchmark::State &state) {
    Run(state, "", 0);
}
BENCHMARK(BM_StartHeadless)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartAndLoadHeadless(benchmark::State &state) {
    const auto [path, atoms] = ormex::bench::TiledEntry(
        static_cast<int>(state.range(0)), ormex::bench::TiledLines::AtomAndHetatm, "start", "1ojx");
    Run(state, path, atoms);
}
BENCHMARK(BM_StartAndLoadHeadless)
    ->Arg(1)
    ->Arg(5)
    ->Arg(10)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_StartAndLoadGrowth(benchmark::State &state) {
    ormex::bench::ReportGrowth(state, {"start and load"});
}
BENCHMARK(BM_StartAndLoadGrowth)->Iterations(1);

} // namespace
