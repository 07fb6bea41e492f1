// Side chains: the quick fix of every side chain of haemoglobin (2hhb) and of tiled lysozyme
// (1, 5 and 20 copies: the clash and H-bond look-ups go through the layer's spatial grid and
// the disulfides are paired through cells, so the cost grows linearly with the residues; the
// counter "growth" is the exponent from the size before), simulated annealing of 100 and 500
// residues with the default schedule, and one mutation with its placement and scoring of every
// rotamer (cancelled, so every iteration starts alike). Each fix reloads the entry untimed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_layers.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/reset.h"
#include "model/layers.h"
#include "model/mutation_state.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "modelling/placement.h"
#include "modelling/sidechain_opt.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "tiled_entry.h"

namespace {

using namespace ormex;

void Reload(const std::string &path, u32 selectFirst = 65535) {
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    const std::string temp = std::filesystem::temp_directory_path().string();
    SetFolderPath(kFolderTemp, temp.c_str());
    gTempParID = kFolderTemp;
    if (!RotolibAtm)
        LoadRotoLibFile((std::string(ORMEX_FIXTURES) + "/../../data/_stuff_/Rotolib.aa").c_str());
    gNbNMR2Load = 1;
    LoadPdbLayers(path.c_str(), nullptr, 0);
    LayerRecord &L = PDB[0];
    u32 taken = 0;
    for (u32 g = 0; g < L.nbGroups && taken < selectFirst; ++g)
        if (IsPlaceableResidue(0, static_cast<u16>(g)) && L.groups[g]->kind != 'G') {
            L.groups[g]->flags |= kGroupSelected;
            ++taken;
        }
}

u32 Residues() {
    u32 n = 0;
    for (u32 g = 0; g < PDB[0].nbGroups; ++g)
        n += (PDB[0].groups[g]->flags & kGroupSelected) ? 1 : 0;
    return n;
}

void BM_QuickFix2hhb(benchmark::State &state) {
    const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/2hhb.pdb.gz";
    for (auto _ : state) {
        state.PauseTiming();
        Reload(path);
        state.ResumeTiming();
        DoFixSelectedSidechains(0, 0, PDB[0].nbGroups, 0);
    }
    state.counters["residues"] = Residues();
}
BENCHMARK(BM_QuickFix2hhb)->Unit(benchmark::kMillisecond);

void BM_QuickFixTiled(benchmark::State &state) {
    const auto [path, atoms] = bench::TiledEntry(static_cast<int>(state.range(0)),
                                                 bench::TiledLines::AtomOnly, "sidechains");
    u32 residues = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Reload(path);
        residues = Residues();
        state.ResumeTiming();
        seconds = bench::Seconds([] { DoFixSelectedSidechains(0, 0, PDB[0].nbGroups, 0); });
    }
    state.SetComplexityN(residues);
    state.counters["residues"] = residues;
    bench::GrowthCounter(state, "quickfix", residues, seconds);
}
BENCHMARK(BM_QuickFixTiled)
    ->Arg(1)
    ->Arg(5)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_Annealing(benchmark::State &state) {
    const auto [path, atoms] = bench::TiledEntry(5, bench::TiledLines::AtomOnly, "sidechains");
    for (auto _ : state) {
        state.PauseTiming();
        Reload(path, static_cast<u32>(state.range(0)));
        gAnneal.runs = 1;
        state.ResumeTiming();
        MetropolisOptimiseSidechains(0);
    }
    state.counters["residues"] = Residues();
}
BENCHMARK(BM_Annealing)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_OnePlacementWithScoring(benchmark::State &state) {
    const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/2hhb.pdb.gz";
    Reload(path, 0);
    const u16 g = 40; // a residue inside the alpha chain
    for (auto _ : state) {
        gMutation.layer = 0;
        gMutation.group = g;
        gMutation.kindBefore = PDB[0].groups[g]->kind;
        benchmark::DoNotOptimize(MutateSidechain('W', kBestRotamer));
        CancelMutation();
    }
    state.counters["rotamers"] = gMutation.rotamerCount;
}
BENCHMARK(BM_OnePlacementWithScoring)->Unit(benchmark::kMicrosecond);

} // namespace
