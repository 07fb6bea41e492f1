// Force-field energy: assembly with polar hydrogens, full and cut-off evaluation of 2hhb
// and of tiled lysozyme entries (1, 4 and 8 copies: how the cost grows with atoms; the
// cut-off pass marks neighbours through a cell grid and should grow about linearly, the
// full pass quadratically), the per-residue report, 100 steepest-descent steps of
// ubiquitin and 20 steps with the cut-off on the tiled entries.
#include <benchmark/benchmark.h>

#include <string>

#include "core/fileutil.h"
#include "core/folders.h"
#include "core/reset.h"
#include "energy/energy.h"
#include "energy/minimise.h"
#include "energy/pairpot.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/selection.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "tiled_entry.h"

namespace {

using namespace ormex;

void Start() {
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    const std::string stuff = std::string(ORMEX_FIXTURES) + "/../../build/bin/_stuff_";
    const char *home = std::getenv("ORMEX_HOME");
    const std::string base = home ? std::string(home) + "/_stuff_" : stuff;
    UseStuffFolders(base.c_str());
    gTempParID = kFolderTemp;
    SetFolderPath(kFolderTemp, bench::ScratchFolder().c_str());
}

i16 Load(const std::string &path) {
    Start();
    LoadPdbLayers(path.c_str(), nullptr, 0);
    return 0;
}

std::string Entry(const char *name) {
    return std::string(ORMEX_FIXTURES) + "/pdb/" + name;
}

std::string Tiled(int copies) {
    return bench::TiledEntry(copies, bench::TiledLines::AtomOnly, "energy").first;
}

constexpr u16 kTerms = 0x6F;

void BM_AssemblyAndHydrogens(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        Load(Entry("2hhb.pdb.gz"));
        state.ResumeTiming();
        DoPrepareForEnergyComputation(0);
    }
}
BENCHMARK(BM_AssemblyAndHydrogens)->Unit(benchmark::kMillisecond);

void Evaluate(benchmark::State &state, const std::string &path, bool cutoff) {
    Load(path);
    DoPrepareForEnergyComputation(0);
    gNonBondedCutoffDist = 10.0f;
    long atoms = 0;
    for (u16 g = 0; g < PDB[0].nbGroups; ++g)
        atoms += PDB[0].groups[g]->atomCount + PDB[0].groups[g]->extraHydrogens;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            DoComputeGromosEnergy(0, 0, PDB[0].nbGroups, kTerms | (cutoff ? 0x400 : 0)));
    state.counters["atoms"] = static_cast<double>(atoms);
}

void BM_Full2hhb(benchmark::State &state) {
    Evaluate(state, Entry("2hhb.pdb.gz"), false);
}
void BM_Cutoff2hhb(benchmark::State &state) {
    Evaluate(state, Entry("2hhb.pdb.gz"), true);
}
void BM_FullTiled(benchmark::State &state) {
    Evaluate(state, Tiled(static_cast<int>(state.range(0))), false);
}
void BM_CutoffTiled(benchmark::State &state) {
    Evaluate(state, Tiled(static_cast<int>(state.range(0))), true);
}
BENCHMARK(BM_Full2hhb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cutoff2hhb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullTiled)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutoffTiled)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_Report1ubi(benchmark::State &state) {
    Load(Entry("1ubi.pdb.gz"));
    DoPrepareForEnergyComputation(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(DoComputeGromosEnergy(0, 0, PDB[0].nbGroups, kTerms | 0x80));
}
BENCHMARK(BM_Report1ubi)->Unit(benchmark::kMillisecond);

void BM_PairPotential2hhb(benchmark::State &state) {
    Load(Entry("2hhb.pdb.gz"));
    for (auto _ : state)
        benchmark::DoNotOptimize(EvaluateEmpiricalEnergy(0, 0, 0));
}
BENCHMARK(BM_PairPotential2hhb)->Unit(benchmark::kMillisecond);

void BM_Minimise1ubi100Steps(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        Load(Entry("1ubi.pdb.gz"));
        SelectAll(0, 0);
        gLocalEnergyMinimizationFlags = 0x40EF & ~0x4080;
        state.ResumeTiming();
        benchmark::DoNotOptimize(SteepestDescent(0, 100));
    }
}
BENCHMARK(BM_Minimise1ubi100Steps)->Unit(benchmark::kMillisecond)->Iterations(2);

// Twenty steps with the 10 A cut-off on tiled lysozyme (1, 4 and 8 copies): the cost of a
// step, which keeps its non-bonded tables and neighbour grid between steps.
void BM_MinimiseTiledCutoff20Steps(benchmark::State &state) {
    const std::string path = Tiled(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        Load(path);
        SelectAll(0, 0);
        gNonBondedCutoffDist = 10.0f;
        gLocalEnergyMinimizationFlags = (0x40EF & ~0x4080) | 0x400;
        state.ResumeTiming();
        benchmark::DoNotOptimize(SteepestDescent(0, 20));
    }
}
BENCHMARK(BM_MinimiseTiledCutoff20Steps)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace
