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

#include "core/folders.h"
#include "core/reset.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "script/interp.h"

namespace {

using namespace ormex;

std::filesystem::path Write(const std::string &name, const std::string &text) {
    const std::filesystem::path p = std::filesystem::temp_directory_path() / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

void RunScript(benchmark::State &state, const std::filesystem::path &path, bool reset = true) {
    if (reset) {
        ResetAllGlobals();
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
    }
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

// The same sum as BM_WhileLoop in a plain C++ loop: what one turn (a comparison, an addition
// and an increment) costs without the interpreter.
void BM_PlainLoop(benchmark::State &state) {
    const i32 n = static_cast<i32>(state.range(0));
    for (auto _ : state) {
        i32 s = 0;
        for (i32 i = 0; i < n; ++i) {
            s += i;
            benchmark::DoNotOptimize(s);
        }
    }
    state.counters["turns"] =
        benchmark::Counter(static_cast<double>(state.range(0)) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainLoop)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One million turns of the interpreter's loop: the cost per statement against BM_PlainLoop.
BENCHMARK(BM_WhileLoop)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A selection by distance around every residue of 2hhb, one after the other in a loop: the
// "turns" counter is the cost of one residue's selection (two selections and a loop turn).
void BM_SelectWithinEveryResidue(benchmark::State &state) {
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    gTempParID = kFolderTemp;
    SetFolderPath(kFolderTemp, std::filesystem::temp_directory_path().c_str());
    const std::string entry = std::string(ORMEX_FIXTURES) + "/pdb/2hhb.pdb.gz";
    if (LoadPdbLayers(entry.c_str(), nullptr, 0) < 1) {
        state.SkipWithError("2hhb could not be loaded");
        return;
    }
    const i32 n = PDB[0].nbGroups;
    state.SetLabel(std::to_string(n) + " groups");
    const auto path = Write("ormex-bench-within.txt",
                            "please do\n$g = 0;\nwhile ($g < groupcount of 0) {\n"
                            "  $t = select in 0 pos $g;\n  $n = select within 5.0 of $t;\n"
                            "  $g++;\n}\nthank you\n");
    RunScript(state, path, false);
    state.counters["turns"] =
        benchmark::Counter(static_cast<double>(n) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SelectWithinEveryResidue)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
