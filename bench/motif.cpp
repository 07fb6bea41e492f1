// The 3D motif search: a Ser-His-Asp triad (two side-chain distances) over a protease tiled
// 1, 10 and 100 times (how the cost grows with the residues: a residue's candidates come
// from the grid around the residue it is tied to, so the cost must grow linearly), and the
// same motif over each of the shared entries in turn (loading not timed).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/reset.h"
#include "measure/motif.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "tiled_entry.h"

namespace {

using namespace ormex;

const char *kTriad = "#SEARCH3D\nGROUP 0 S *\nGROUP 1 H *\nGROUP 2 D *\n# d\n"
                     "DIST 0 OG 1 NE2 2.30 2.80 3.30\nDIST 1 ND1 2 CG 2.80 3.50 4.20\n# END\n";

void Quiet() {
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
}

i32 SearchLayer(i16 layer) {
    std::FILE *motif =
        fmemopen(const_cast<char *>(kTriad), std::char_traits<char>::length(kTriad), "r");
    std::FILE *out = std::fopen("/dev/null", "w");
    const i32 hits = Search3D(layer, motif, out, 0);
    std::fclose(motif);
    std::fclose(out);
    return hits;
}

void BM_MotifTiled(benchmark::State &state) {
    const auto [path, atoms] = bench::TiledEntry(
        static_cast<int>(state.range(0)), bench::TiledLines::AtomOnly, "motif", "motif/3k6y");
    ResetAllGlobals();
    Quiet();
    gNbNMR2Load = 1;
    LoadPdbLayers(path.c_str(), nullptr, 0);
    i32 hits = 0;
    for (auto _ : state)
        hits = SearchLayer(0);
    state.SetComplexityN(PDB[0].nbGroups);
    state.counters["groups"] = PDB[0].nbGroups;
    state.counters["hits"] = hits;
}
BENCHMARK(BM_MotifTiled)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_MotifOverSharedEntries(benchmark::State &state) {
    std::vector<std::string> entries;
    const std::string folder = std::string(ORMEX_SHARED_DATA) + "/structures";
    if (std::filesystem::is_directory(folder))
        for (const auto &e : std::filesystem::directory_iterator(folder))
            if (e.path().string().size() > 7 &&
                e.path().string().substr(e.path().string().size() - 7) == ".pdb.gz")
                entries.push_back(e.path().string());
    std::sort(entries.begin(), entries.end());
    if (entries.empty()) {
        state.SkipWithError("the shared entries are not beside the project");
        return;
    }
    // Compressed entries are expanded into the run's temporary folder.
    const std::filesystem::path temp =
        std::filesystem::temp_directory_path() / ("ormex_bench_motif_" + std::to_string(getpid()));
    std::filesystem::create_directories(temp);
    long residues = 0;
    i32 hits = 0;
    for (auto _ : state) {
        residues = 0;
        hits = 0;
        for (const std::string &path : entries) {
            state.PauseTiming();
            ResetAllGlobals();
            Quiet();
            SetFolderPath(kFolderTemp, temp.c_str());
            gTempParID = kFolderTemp;
            gNbNMR2Load = 1;
            LoadPdbLayers(path.c_str(), nullptr, 0);
            residues += nbLayer >= 0 ? PDB[0].nbGroups : 0;
            state.ResumeTiming();
            if (nbLayer >= 0) hits += SearchLayer(0);
        }
    }
    std::filesystem::remove_all(temp);
    state.counters["entries"] = static_cast<double>(entries.size());
    state.counters["groups"] = static_cast<double>(residues);
    state.counters["hits"] = hits;
}
BENCHMARK(BM_MotifOverSharedEntries)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
