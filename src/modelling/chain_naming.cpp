// Renaming the chain and renumbering the residues of a layer's selected groups.
#include "modelling/chain_naming.h"

#include <cstdio>

#include "model/records.h"
#include "model/selection.h"

namespace ormex {

namespace {
LayerRecord *LayerOf(i16 layer) {
    if (layer < 0 || layer > nbLayer || layer >= kMaxLayers || !PDB[layer].groups) return nullptr;
    return &PDB[layer];
}
} // namespace

void RenameChain(i16 layer, u8 chain) {
    LayerRecord *L = LayerOf(layer);
    if (!L) return;
    for (u32 g = 0; g < L->nbGroups; ++g)
        if (L->groups[g] && (L->groups[g]->flags & kGroupSelected))
            L->groups[g]->chain = static_cast<char>(chain);
}

void RenumberGroups(i16 layer, u16 start, u8 relative) {
    LayerRecord *L = LayerOf(layer);
    if (!L) return;
    bool inRun = false;
    u32 next = start;
    for (u32 g = 0; g < L->nbGroups; ++g) {
        GroupRecord *G = L->groups[g];
        const bool selected = G && (G->flags & kGroupSelected);
        if (!selected) {
            if (inRun) break; // the first run of selected groups only
            continue;
        }
        inRun = true;
        u16 value;
        if (relative) {
            value = static_cast<u16>(start + ResNumValue(G->resNum));
        } else {
            value = static_cast<u16>(next > 9999 ? 9999 : next);
            ++next;
        }
        std::snprintf(G->resNum, sizeof G->resNum, "%-4hu", value);
    }
}

} // namespace ormex
