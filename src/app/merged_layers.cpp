// Edit > Create Merged Layer from Selection, by layer or by alignment column: the selected
// groups of all layers written as one structure into "_merge_.pdb" of the temp folder, with
// their CONECT records, and loaded as a new layer. By column, the selected stretches are
// written in the order of their alignment columns, so that the merged chain follows the
// alignment; the selected groups without a column (ligands, waters) come last.
#include <algorithm>
#include <cstdio>
#include <string>

#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/opening.h"
#include "app/recent.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/redraw.h"
#include "model/pdbwrite_output.h"
#include "model/records.h"
#include "model/selection.h"
#include "settings/settings.h"

namespace ormex {

namespace {

constexpr i16 kEditMergeByLayer = 8, kEditMergeByColumn = 9;
constexpr u16 kNoColumn = 65535;

std::string TempFile(const char *name) {
    char buf[kPathMax];
    SetFilePathInLocal(buf, gTempParID, name);
    return buf;
}

bool Selected(const GroupRecord *g) {
    return g && (g->flags & kGroupSelected);
}
bool Aligned(const GroupRecord *g) {
    return g && g->alignColumn != kNoColumn;
}

// The next stretch to write: of each layer, its first selected group with a column of at
// least c; the smallest column wins (the lower layer on equal columns). The stretch runs
// over the following selected groups that have a column. False when none is left.
bool NextStretch(u32 c, i16 *layer, u32 *first, u32 *last) {
    u32 best = kNoColumn;
    for (i16 l = 0; l <= nbLayer; ++l) {
        if (!LayerHasGroups(l)) continue;
        const LayerRecord &L = PDB[l];
        u16 g = GetFirstSelectedFromLayer(l, 0);
        while (g != kNone16 && (!Aligned(L.groups[g]) || L.groups[g]->alignColumn < c))
            g = GetFirstSelectedFromLayer(l, static_cast<u16>(g + 1));
        if (g != kNone16 && L.groups[g]->alignColumn < best) {
            best = L.groups[g]->alignColumn;
            *layer = l;
            *first = g;
        }
    }
    if (best == kNoColumn) return false;
    // The stretch ends before the next unselected group, and before a selected group without
    // a column (a ligand or water after the chain), which the last pass writes.
    const LayerRecord &L = PDB[*layer];
    const u32 end = GetFirstDeselectedFromLayer(*layer, static_cast<u16>(*first + 1));
    u32 g = *first;
    while (g + 1 < end && Aligned(L.groups[g + 1]))
        ++g;
    *last = g;
    return true;
}

// Appends the CONECT records the pieces collected, then "END".
void FinishMergedFile(const std::string &path, const std::string &connects) {
    std::FILE *out = std::fopen(path.c_str(), "ab");
    if (!out) return;
    if (std::FILE *in = std::fopen(connects.c_str(), "rb")) {
        char line[kLineMax];
        while (myfgets(in, line) == 0)
            if (line[0] && line[1] && line[2] && line[3] && line[4] == 'C' && line[5] == 'T')
                std::fprintf(out, "%s\n", line);
        std::fclose(in);
    }
    std::fputs("END\n", out);
    std::fclose(out);
}

bool WriteByColumn(const std::string &path, const std::string &connects) {
    gMergeByColumnStartingAtomNumber = 1;
    u32 c = 0;
    i16 layer = 0;
    u32 first = 0, last = 0;
    bool ok = true;
    while (ok && NextStretch(c, &layer, &first, &last)) {
        SaveSelection(layer);
        SelectFromTo(layer, static_cast<u16>(first), static_cast<u16>(last));
        ok = pdb_Output(layer, path.c_str(), 0, 2, 0, 0) == 0;
        RestoreSelection(layer);
        // Columns grow along a chain; should they not, the search still moves on.
        const u32 next = PDB[layer].groups[last]->alignColumn + 1u;
        c = std::max(next, static_cast<u32>(PDB[layer].groups[first]->alignColumn) + 1u);
    }
    for (i16 l = 0; ok && l <= nbLayer; ++l) {
        if (!LayerHasGroups(l)) continue;
        LayerRecord &L = PDB[l];
        bool any = false;
        for (u32 g = 0; g < L.nbGroups; ++g)
            any = any || (Selected(L.groups[g]) && !Aligned(L.groups[g]));
        if (!any) continue;
        SaveSelection(l);
        for (u32 g = 0; g < L.nbGroups; ++g)
            if (Aligned(L.groups[g])) L.groups[g]->flags &= ~kGroupSelected;
        ok = pdb_Output(l, path.c_str(), 0, 2, 0, 0) == 0;
        RestoreSelection(l);
    }
    if (ok) FinishMergedFile(path, connects);
    return ok;
}

// Loads the merged file as a new layer, from the temp folder.
void LoadMergedFile(const std::string &path) {
    gLastFileOpenParID = gTempParID;
    OpenDocumentFile(path, 1);
}

void CreateMergedLayer(u16 item) {
    if (CountNbLayersWithSomeSelection() < 2) {
        ShowMessage("You need to select at least one group in two layers to create a merged "
                    "layer.",
                    0);
        return;
    }
    const std::string path = TempFile("_merge_.pdb");
    const std::string connects = TempFile("ormex_cnct_merge.tmp");
    std::remove(connects.c_str());
    std::remove(path.c_str());
    const bool written = item == kEditMergeByLayer ? pdb_Output(0, path.c_str(), 0, 1, 0, 0) == 0
                                                   : WriteByColumn(path, connects);
    if (written) LoadMergedFile(path);
    gMustRedrawWindow |= kRedrawSelectionViews | kRedrawGraphic;
}

bool MergeByLayerRule(i16, i16) {
    return nbLayer >= 1 && nbLayer <= 126;
}
bool MergeByColumnRule(i16, i16) {
    return nbLayer >= 1;
}

} // namespace

void RegisterMergedLayerMenuCommands() {
    RegisterMenuCommand(kMenuEdit, kEditMergeByLayer, &CreateMergedLayer, &MergeByLayerRule);
    RegisterMenuCommand(kMenuEdit, kEditMergeByColumn, &CreateMergedLayer, &MergeByColumnRule);
}

} // namespace ormex
