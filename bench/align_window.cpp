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
#include "core/folders.h"
#include "core/reset.h"
#include "model/layers.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "ui/align/align_window_ui.h"

namespace {

using namespace ormex;

constexpr char kLetters[] = "ACDEFGHIKLMNPQRSTVWY";

// A layer of n residues with a backbone along a line, one gap every 50 columns.
i16 Layer(u32 n, u32 seed) {
    ++nbLayer;
    ResetLayerInfos(nbLayer);
    AllocateMemoryForNewLayer(nbLayer);
    LayerRecord &L = PDB[nbLayer];
    L.groups = static_cast<GroupRecord **>(std::realloc(L.groups, n * sizeof(GroupRecord *)));
    L.atoms = static_cast<AtomRecord **>(std::realloc(L.atoms, n * sizeof(AtomRecord *)));
    L.groupCapacity = n;
    std::snprintf(L.name, sizeof L.name, "layer%d", nbLayer);
    u32 column = 0;
    for (u32 i = 0; i < n; ++i) {
        GroupRecord *G = NewGroupRecord(4);
        G->kind = static_cast<u8>(kLetters[(i * 7 + seed * 3 + (i % 11 == 0 ? seed : 0)) % 20]);
        G->atomCount = 4;
        std::snprintf(G->name, sizeof G->name, "%c%c%c", G->kind, G->kind, G->kind);
        for (int s = 0; s < 4; ++s) {
            G->coords()[s][0] = 3.8 * i + s;
            G->coords()[s][1] = seed;
            G->coords()[s][2] = 0;
        }
        G->flags |= kGroupShown;
        if (i % 50 == 49) ++column;
        G->alignColumn = static_cast<u16>(column++);
        L.groups[i] = G;
        L.atoms[i] = static_cast<AtomRecord *>(std::calloc(5, sizeof(AtomRecord)));
    }
    L.nbGroups = static_cast<u16>(n);
    L.alignLength = static_cast<u16>(column);
    L.drawOrder = static_cast<u16>(nbLayer);
    L.flags |= kLayerInAlignment;
    return nbLayer;
}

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
