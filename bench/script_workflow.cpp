// A batch script over 50 shared entries: each entry opened twice, the copy moved by a
// matrix, superposed back onto the original, saved and both layers closed. The same work
// done by calling the engines directly gives the cost of the interpreter and its commands
// per entry (the "entries" counter is the time per entry).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/files.h"
#include "app/opening.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/reset.h"
#include "model/layers.h"
#include "model/pdbwrite_output.h"
#include "model/records.h"
#include "model/transform.h"
#include "platform/headless/headless.h"
#include "script/interp.h"
#include "script/structure_commands.h"

namespace {

namespace fs = std::filesystem;
using namespace ormex;

// Both benchmarks take the same sorted entries through the same steps, one as generated script
// text run by DoRunScript, the other as direct calls, so the difference of their counters is the
// cost of interpretation. Fresh empties the global state, untimed, before each pass. The steps
// rely on layer numbers: the first opening of an entry becomes layer 0 and the second layer 1, and
// both are closed before the next entry so that it gets the same numbers.
constexpr int kEntries = 50;

std::vector<std::string> Entries() {
    std::vector<std::string> all;
    for (const auto &e : fs::directory_iterator(fs::path(ORMEX_SHARED_DATA) / "structures"))
        if (e.path().extension() == ".gz") all.push_back(e.path().string());
    // Directory order is unspecified, so the sort comes before the cut: of 60 files, the same
    // first 50 by path are kept on each run.
    std::sort(all.begin(), all.end());
    if (all.size() > kEntries) all.resize(kEntries);
    return all;
}

// Must hold the same five rows as the array in BM_DirectWorkflow, or the two benchmarks move the
// copy differently. The first three rows are a quarter turn about z.
const char *const kMatrix =
    "[ [0.0, 1.0, 0.0] [-1.0, 0.0, 0.0] [0.0, 0.0, 1.0] [10.0, 20.0, 30.0] [1.0, 2.0, 3.0] ]";

// Can be called repeatedly, as an existing folder is no error. The name is fixed, so a later run
// overwrites the files of an earlier one.
fs::path OutFolder() {
    const fs::path out = fs::temp_directory_path() / "ormex-bench-workflow";
    fs::create_directories(out);
    return out;
}

void Fresh() {
    ResetAllGlobals();
    // Compressed entries are expanded into the temp folder.
    SetFolderPath(kFolderTemp, OutFolder().c_str());
    gTempParID = kFolderTemp;
    headless::ResetHeadless();
    // The variable only has to exist, whatever its value, for messages to go to stderr.
    headless::SetMessageStream(std::getenv("ORMEX_BENCH_MESSAGES") ? stderr : nullptr);
}

void BM_ScriptWorkflow(benchmark::State &state) {
    const std::vector<std::string> entries = Entries();
    const fs::path out = OutFolder();
    std::string text = "please do\n$m = " + std::string(kMatrix) + ";\n";
    for (std::size_t k = 0; k < entries.size(); ++k) {
        text += "open pdb \"" + entries[k] + "\";\nopen pdb \"" + entries[k] + "\";\n";
        text += "transform 1 by $m;\n$ok = superpose 1 onto 0 using \"CA\";\n";
        text += "save 1 as \"" + (out / ("s" + std::to_string(k) + ".pdb")).string() + "\";\n";
        // The higher number is closed first, so that closing it cannot renumber the layer still to
        // be closed.
        text += "close 1;\nclose 0;\n";
    }
    text += "thank you\n";
    const fs::path script = out / "workflow.txt";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before fopen reads it.
    std::ofstream(script, std::ios::binary) << text;
    for (auto _ : state) {
        state.PauseTiming();
        Fresh();
        state.ResumeTiming();
        std::FILE *f = std::fopen(script.c_str(), "rb");
        DoRunScript(f, 1);
        std::fclose(f);
        if (LastScriptResult() != 0) {
            state.SkipWithError("the script failed");
            break;
        }
    }
    // An inverted rate is time divided by count: 50 entries in 2 iterations make 100, so 5 s in
    // total reads as 0.05 s per entry.
    state.counters["entries"] =
        benchmark::Counter(static_cast<double>(entries.size()) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScriptWorkflow)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DirectWorkflow(benchmark::State &state) {
    const std::vector<std::string> entries = Entries();
    const fs::path out = OutFolder();
    Matrix53 m;
    const f64 rows[5][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {10, 20, 30}, {1, 2, 3}};
    // Copies all 15 values in one block, so the array must keep the row order and element type of
    // Matrix53.
    std::memcpy(m.m, rows, sizeof rows);
    for (auto _ : state) {
        state.PauseTiming();
        Fresh();
        state.ResumeTiming();
        for (std::size_t k = 0; k < entries.size(); ++k) {
            for (int copy = 0; copy < 2; ++copy)
                OpenDocumentFile(entries[k], 1);
            // The last index is 1 only when both openings added a layer; the calls below index
            // PDB[1].
            if (nbLayer != 1) {
                state.SkipWithError("an entry did not load");
                return;
            }
            PDB[1].moveMatrix = m;
            MatrixTransformLayer(1, &m, 0);
            PDB[1].flags |= kLayerMoved;
            // The fixed layer comes first here and the moved one second, the reverse of the
            // script's "superpose 1 onto 0".
            ScriptSuperpose(0, 1, "CA", true);
            // The lambda writes to the path it is handed, not to the final name. The "d" prefix
            // keeps these files apart from the script's "s" files in the same folder.
            WriteThroughTemporary(
                (out / ("d" + std::to_string(k) + ".pdb")).string(),
                [](const char *p) { return static_cast<int>(pdb_Output(1, p, 1, 0, 0, 0)); });
            DoRemoveLayer(1);
            DoRemoveLayer(0);
        }
    }
    state.counters["entries"] =
        benchmark::Counter(static_cast<double>(entries.size()) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DirectWorkflow)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
