// The script interpreter re-reads the file for every loop turn and every jump. A while loop
// of N turns and N calls of a subroutine placed after "thank you" (each call searches the
// file forward from the call) must both cost time linear in N: the "turns" counter gives
// the denominator.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/reset.h"
#include "platform/headless/headless.h"
#include "script/interp.h"

namespace {

using namespace ormex;

std::filesystem::path Write(const std::string &name, const std::string &text) {
    const std::filesystem::path p = std::filesystem::temp_directory_path() / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

void RunScript(benchmark::State &state, const std::filesystem::path &path) {
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    for (auto _ : state) {
        std::FILE *f = std::fopen(path.c_str(), "rb");
        DoRunScript(f, 1);
        std::fclose(f);
        if (LastScriptResult() != 0) state.SkipWithError("the script failed");
    }
    state.counters["turns"] =
        benchmark::Counter(static_cast<double>(state.range(0)) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_WhileLoop(benchmark::State &state) {
    const std::string n = std::to_string(state.range(0));
    const auto path =
        Write("ormex-bench-loop.txt", "please do\n$i = 0;\n$s = 0;\nwhile ($i < " + n +
                                          ") {\n  $s = $s + $i;\n  $i++;\n}\nthank you\n");
    RunScript(state, path);
}
BENCHMARK(BM_WhileLoop)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SubroutineCalls(benchmark::State &state) {
    const std::string n = std::to_string(state.range(0));
    const auto path =
        Write("ormex-bench-sub.txt",
              "please do\n$i = 0;\n$s = 0;\nwhile ($i < " + n +
                  ") {\n  sub add;\n  $i++;\n}\nthank you\n# the subroutine, after the end\n"
                  "add:\n{\n  $s = $s + $i;\n  return;\n}\n");
    RunScript(state, path);
}
BENCHMARK(BM_SubroutineCalls)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
