// The saved copy of all alignment columns, and the column lookup of the modelling target.
#include <cstring>

#include "align/columns.h"
#include "align/threading.h"
#include "core/reset.h"
#include "model/records.h"

namespace ormex {

u16 saveAlignPos[128];

namespace {

void ResetSavedColumns() {
    for (u16 &s : saveAlignPos)
        s = 0;
}
GlobalResetRegistrar gResetSavedColumns(&ResetSavedColumns);

} // namespace

// The columns are kept in each group's own scratch column (the word of the first-atom
// serial is not used for it: the serials are written back with the bonds of saved files).
void SaveOldAlignPos() {
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        LayerRecord &L = PDB[l];
        for (u32 g = 0; L.groups && g < L.nbGroups; ++g)
            L.groups[g]->alignScratch = L.groups[g]->alignColumn;
        saveAlignPos[l] = L.alignLength;
    }
}

void RestoreOldAlignPos() {
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        LayerRecord &L = PDB[l];
        for (u32 g = 0; L.groups && g < L.nbGroups; ++g)
            L.groups[g]->alignColumn = L.groups[g]->alignScratch;
        L.alignLength = saveAlignPos[l];
    }
}

u16 FindAAInQuery(i16 layer, i32 column, char *name) {
    if (name) name[0] = 0;
    if (layer < 0 || layer > nbLayer || layer >= kMaxLayers) return kNoColumn;
    const LayerRecord &L = PDB[layer];
    if (!L.groups || L.nbGroups == 0 || column < 0) return kNoColumn;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (G->alignColumn == kNoColumn) continue;
        if (G->alignColumn > column) return kNoColumn;
        if (G->alignColumn == column) {
            if (name) {
                std::memcpy(name, G->name, 3);
                name[3] = 0;
            }
            return static_cast<u16>(g);
        }
    }
    return kNoColumn;
}

} // namespace ormex
