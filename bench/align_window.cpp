// The alignment window on the headless back end: one whole redraw, and one gap edit of the
// raw sequence (inserted and taken out again) with the re-threading onto the template
// after each, for 2 x 1,000, 2 x 4,000 and 16 x 500 residues (how they grow with the
// residues and the layers).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "align/align_window.h"
#include "align/columns.h"
#include "align/columns_edit.h"
#include "align/msf.h"
#include "app/window_records.h"
#include "bench_layers.h"
#include "core/folders.h"
#include "core/reset.h"
#include "model/layers.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "ui/align/align_window_ui.h"

namespace {

using namespace ormex;

using ormex::bench::Layer;

// Layers (the first one the raw sequence), the window open on the headless back end.
void Setup(u32 layers, u32 residues) {
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    RegisterAlignWindow();
    for (u32 l = 0; l < layers; ++l)
        Layer(residues, l + 1);
    PDB[0].flags |= kLayerRawSequence;
    for (i16 l = 1; l <= nbLayer; ++l)
        PDB[l].drawOrder = static_cast<u16>(l - 1);
    gAlignRefSeq = 1;
    AlignWind.top = 40;
    AlignWind.left = 4;
    AlignWind.content = Rect{0, 0, 0, 1210};
    CreateAlignWind(0);
    updateAlignScrollbar();
}

void BM_DrawWindow(benchmark::State &state) {
    Setup(static_cast<u32>(state.range(0)), static_cast<u32>(state.range(1)));
    for (auto _ : state)
        DrawAlignedSeq(0, AlignWind.visibleColumns);
    state.counters["columns"] = AlignWind.visibleColumns;
}
BENCHMARK(BM_DrawWindow)
    ->Args({2, 1000})
    ->Args({2, 4000})
    ->Args({16, 500})
    ->Unit(benchmark::kMicrosecond);

void BM_GapEditAndRethread(benchmark::State &state) {
    Setup(static_cast<u32>(state.range(0)), static_cast<u32>(state.range(1)));
    KM_Prefs->threadAfterEdit = 1;
    KM_Prefs->threadingDisplay = 0;
    KM_Prefs->colourByThreading = 0;
    PDB[0].groups[PDB[0].nbGroups / 2]->flags |= kGroupSelected;
    for (auto _ : state) {
        InsertGapInCurrentLayerOnly(0, 1);
        InsertGapInCurrentLayerOnly(0, -1);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_GapEditAndRethread)
    ->Args({2, 1000})
    ->Args({2, 4000})
    ->Args({16, 500})
    ->Unit(benchmark::kMicrosecond);

} // namespace
