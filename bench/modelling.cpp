// Comparative modelling: the model of a 129-residue target (lysozyme, one copy) and of
// targets of 5 and 20 copies (645 and 2,580 residues, one chain each copy) built on one
// template (the counter "growth" is the exponent from the size before), of one and four
// copies on three templates, and the
// threading of the same targets. The target is the raw sequence of the entry itself, so that
// every residue is aligned: with one template each side chain is copied, with three every
// side chain is completed with a rotamer close to the mean of the three (the side-chain
// stage). The loop stage has nothing to close. Counters: the target's residues.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "align/columns.h"
#include "align/msf.h"
#include "align/threading.h"
#include "bench_layers.h"
#include "core/reset.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "modelbuild/model_builder.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "tiled_entry.h"

namespace {

using namespace ormex;

// Templates 0 .. templates - 1 and the raw-sequence target after them, all in one column
// order; the rotamer library of the build beside the program.
i16 Prepare(int copies, int templates) {
    const auto [path, atoms] = bench::TiledEntry(copies, bench::TiledLines::AtomOnly, "modelling");
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    if (!RotolibAtm) {
        const std::string exe = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        LoadRotoLibFile((exe + "/_stuff_/Rotolib.aa").c_str());
    }
    for (int t = 0; t <= templates; ++t)
        LoadPdbLayers(path.c_str(), nullptr, 0);
    const i16 raw = nbLayer;
    DoMoveStructToRaw(raw);
    for (i16 l = 0; l <= nbLayer; ++l)
        ResetAlignPos(l);
    // Each chain of the templates ends in a terminal group, which takes a column but has no
    // residue in the raw sequence: the target's residues take the columns of the template's
    // residues in turn (else every copy after the first faced the residue before its own,
    // and the side chains of the wrong residues, clashing, kept the close-contact repair
    // busy: the build's growth was the misalignment's).
    std::vector<u16> columns;
    for (u32 g = 0; g < PDB[0].nbGroups; ++g) {
        const GroupRecord *S = PDB[0].groups[g];
        if (IsPlacedGroup(S) && !(S->flags & (kGroupOXT | kGroupHHT)))
            columns.push_back(S->alignColumn);
    }
    LayerRecord &T = PDB[raw];
    for (u32 g = 0; g < T.nbGroups && g < columns.size(); ++g)
        T.groups[g]->alignColumn = columns[g];
    T.alignLength = PDB[0].alignLength;
    gAlignRefSeq = 0;
    gBuildInsertedLoopsModel = gBuildDeletetedLoopsModel = 0;
    return raw;
}

void BM_BuildModel(benchmark::State &state) {
    const int copies = static_cast<int>(state.range(0)),
              templates = static_cast<int>(state.range(1));
    i16 raw = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        raw = Prepare(copies, templates);
        state.ResumeTiming();
        seconds = bench::Seconds([&] { AverageBackbone(0, static_cast<u16>(raw)); });
    }
    state.counters["residues"] = PDB[raw].nbGroups;
    bench::GrowthCounter(state, "model" + std::to_string(templates), PDB[raw].nbGroups, seconds);
}
BENCHMARK(BM_BuildModel)
    ->Args({1, 1})
    ->Args({5, 1})
    ->Args({20, 1})
    ->Args({1, 3})
    ->Args({4, 3})
    ->Unit(benchmark::kMillisecond);

// The template and target are loaded once: threading them again copies the same slots
// from the same template residues (the template is never changed), so every iteration does
// the same work. They are not reloaded before each iteration: a reload costs many times
// the threading it would precede, all of it untimed set-up.
void BM_Threading(benchmark::State &state) {
    const i16 raw = Prepare(static_cast<int>(state.range(0)), 1);
    for (auto _ : state)
        ThreadRefOntoQuery(0, raw);
    state.counters["residues"] = PDB[raw].nbGroups;
}
BENCHMARK(BM_Threading)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace
