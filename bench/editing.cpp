// Structure editing on tiled entries: removing a tenth of the residues, spread over the
// layer (one pass over the tables whatever the number removed, so the cost grows linearly
// with the groups), and removing the non-polar hydrogens of an entry that carries its
// hydrogens (3nzl; linear in the hydrogens). Each iteration reloads the entry untimed.
#include <benchmark/benchmark.h>

#include <string>

#include "core/reset.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/structure_edit.h"
#include "platform/headless/headless.h"
#include "tiled_entry.h"

namespace {

using namespace ormex;

void Reload(const std::string &path) {
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    LoadPdbLayers(path.c_str(), nullptr, 0);
}

void BM_RemoveTenthOfResidues(benchmark::State &state) {
    const auto [path, atoms] = bench::TiledEntry(static_cast<int>(state.range(0)),
                                                 bench::TiledLines::AtomAndHetatm, "editing");
    u32 groups = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Reload(path);
        LayerRecord &L = PDB[0];
        groups = L.nbGroups;
        for (u32 g = 0; g < L.nbGroups; ++g)
            if (g % 10 == 5) L.groups[g]->flags |= kGroupSelected;
        state.ResumeTiming();
        DoRemoveGroups(0);
    }
    state.SetComplexityN(groups);
    state.counters["groups"] = groups;
    state.counters["left"] = PDB[0].nbGroups;
}
BENCHMARK(BM_RemoveTenthOfResidues)
    ->Arg(1)
    ->Arg(5)
    ->Arg(25)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_RemoveNonPolarHydrogens(benchmark::State &state) {
    const auto [path, atoms] = bench::TiledEntry(
        static_cast<int>(state.range(0)), bench::TiledLines::AtomAndHetatm, "editing", "3nzl");
    u32 hydrogens = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Reload(path);
        hydrogens = PDB[0].nbHydrogens;
        state.ResumeTiming();
        DoRemoveNonPolarH(0);
    }
    state.SetComplexityN(hydrogens);
    state.counters["hydrogens"] = hydrogens;
    state.counters["kept"] = PDB[0].nbHydrogens;
}
BENCHMARK(BM_RemoveNonPolarHydrogens)
    ->Arg(1)
    ->Arg(5)
    ->Arg(25)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
