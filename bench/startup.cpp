// The whole program started headless (`ormex --headless FILE`, the executable beside this
// one): start-up alone, and start-up with loading the real ten-chain entry 1ojx tiled 1, 5,
// 10 and 20 times, until the program has quit. Wall time per run and the child's peak
// memory; the cost of the load must grow linearly with the atoms.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tiled_entry.h"

extern char **environ;

namespace {

std::string Program() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ormex").string();
}

// Runs the program on `document` (none when empty); false when it could not run or failed.
bool RunHeadless(const std::string &document, long *peakKb) {
    std::vector<std::string> args = {Program(), "--headless"};
    if (!document.empty()) args.push_back(document);
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    *peakKb = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Run(benchmark::State &state, const std::string &document, long atoms) {
    long peak = 0;
    for (auto _ : state)
        if (!RunHeadless(document, &peak)) {
            state.SkipWithError("the program did not run to its end");
            return;
        }
    state.SetComplexityN(atoms);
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
    ->UseRealTime()
    ->Complexity(benchmark::oN);

} // namespace
