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

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tiled_entry.h"

extern char **environ;

namespace {

std::string Program() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ormex").string();
}

// Runs the program on `document` (none when empty): an empty answer when it ran to a clean
// end, else why not (the program's last line on stderr included).
std::string RunHeadless(const std::string &document, long *peakKb) {
    const std::string program = Program();
    std::vector<std::string> args = {program, "--headless"};
    if (!document.empty()) args.push_back(document);
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string errors = ormex::bench::ScratchFolder() + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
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
// benchmark library then reports the error in place of a time).
void Run(benchmark::State &state, const std::string &document, long atoms) {
    long peak = 0;
    for (auto _ : state) {
        const std::string why = RunHeadless(document, &peak);
        if (!why.empty()) {
            state.SkipWithError(why.c_str());
            break;
        }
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
