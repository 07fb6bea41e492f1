// The structural alignment of a 1,000-residue layer with a copy of itself and with a copy
// in which every 4th residue is moved by 3.1 A (each moved residue ends a run, so a pass
// places about four residues: some 250 passes), and the magic fit of a turned copy of 1tii.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "align/columns.h"
#include "align/magic_fit.h"
#include "align/structural.h"
#include "bench_layers.h"
#include "core/folders.h"
#include "core/reset.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/transform.h"
#include "platform/headless/headless.h"

namespace {

using namespace ormex;

void Fresh() {
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    SetFolderPath(kFolderTemp, "/tmp");
    gTempParID = kFolderTemp;
}

using bench::LatticeLayer;

void BM_StructuralAlignment(benchmark::State &state) {
    Fresh();
    const i16 ref = LatticeLayer(1000, 0);
    const i16 mob = LatticeLayer(1000, static_cast<u32>(state.range(0)));
    for (auto _ : state) {
        const i32 answer = DeduceStructuralAlignment(ref, mob);
        benchmark::DoNotOptimize(answer);
    }
    Fresh();
}
BENCHMARK(BM_StructuralAlignment)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_MagicFit1tii(benchmark::State &state) {
    Fresh();
    const std::string entry = std::string(ORMEX_FIXTURES) + "/pdb/1tii.pdb.gz";
    if (LoadPdbLayers(entry.c_str(), nullptr, 0) != 1 ||
        LoadPdbLayers(entry.c_str(), nullptr, 0) != 1) {
        state.SkipWithError("1tii did not load");
        return;
    }
    Matrix53 turn;
    LoadIndentityMatrix53(turn);
    M4RotateX(turn, 3 * M_PI / 180);
    M4RotateY(turn, 2 * M_PI / 180);
    turn[4][0] = 0.5;
    MatrixTransformLayer(1, &turn, 0);
    // The turned copy, put back before every fit.
    std::vector<f64> start;
    for (u32 g = 0; g < PDB[1].nbGroups; ++g)
        for (u32 s = 0; s < PDB[1].groups[g]->atomCount; ++s)
            for (int k = 0; k < 3; ++k)
                start.push_back(PDB[1].groups[g]->coords()[s][k]);
    for (auto _ : state) {
        state.PauseTiming();
        std::size_t i = 0;
        for (u32 g = 0; g < PDB[1].nbGroups; ++g)
            for (u32 s = 0; s < PDB[1].groups[g]->atomCount; ++s)
                for (int k = 0; k < 3; ++k)
                    PDB[1].groups[g]->coords()[s][k] = start[i++];
        LoadIndentityMatrix53(PDB[1].moveMatrix);
        PDB[1].flags &= ~static_cast<u32>(kLayerMoved);
        ResetAlignPos(0);
        ResetAlignPos(1);
        state.ResumeTiming();
        f32 rms = 0;
        u32 pairs = 0;
        const u16 answer = DoBestMagicFit(0, 1, &rms, &pairs);
        benchmark::DoNotOptimize(answer);
        state.counters["rms"] = rms;
        state.counters["pairs"] = pairs;
    }
    Fresh();
}
BENCHMARK(BM_MagicFit1tii)->Unit(benchmark::kMillisecond);

// The magic fit of a lattice layer of n groups (none bonded to the next: n one-residue
// chains) onto a copy turned by a few degrees: how its cost grows with the groups.
void BM_MagicFitUnbondedGroups(benchmark::State &state) {
    const u32 n = static_cast<u32>(state.range(0));
    Fresh();
    const i16 ref = LatticeLayer(n, 0);
    const i16 mob = LatticeLayer(n, 0);
    Matrix53 turn;
    LoadIndentityMatrix53(turn);
    M4RotateX(turn, 3 * M_PI / 180);
    turn[4][0] = 0.5;
    MatrixTransformLayer(mob, &turn, 0);
    // The turned copy, put back before every fit (the fit moves it).
    std::vector<f64> start;
    for (u32 g = 0; g < n; ++g)
        for (u32 s = 0; s < 4; ++s)
            for (int k = 0; k < 3; ++k)
                start.push_back(PDB[mob].groups[g]->coords()[s][k]);
    for (auto _ : state) {
        state.PauseTiming();
        std::size_t c = 0;
        for (u32 g = 0; g < n; ++g)
            for (u32 s = 0; s < 4; ++s)
                for (int k = 0; k < 3; ++k)
                    PDB[mob].groups[g]->coords()[s][k] = start[c++];
        LoadIndentityMatrix53(PDB[mob].moveMatrix);
        PDB[mob].flags &= ~static_cast<u32>(kLayerMoved);
        ResetAlignPos(ref);
        ResetAlignPos(mob);
        for (u32 g = 0; g < n; ++g) {
            PDB[ref].groups[g]->flags |= kGroupSelected;
            PDB[mob].groups[g]->flags |= kGroupSelected;
        }
        state.ResumeTiming();
        f32 rms = 0;
        u32 pairs = 0;
        benchmark::DoNotOptimize(DoBestMagicFit(ref, mob, &rms, &pairs));
        state.counters["rms"] = rms;
        state.counters["pairs"] = pairs;
    }
    state.SetComplexityN(n);
    Fresh();
}
BENCHMARK(BM_MagicFitUnbondedGroups)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
