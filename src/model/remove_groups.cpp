// Removing the selected groups of a layer: each is freed with its atom records, and the
// groups after it move up to close the gap. Only the layer's group and atom tables change:
// what else refers to the removed groups is not updated here.
#include <cstdlib>

#include "model/layers.h"
#include "model/records.h"

namespace ormex {

void DoRemoveGroups(i16 layer) {
    if (layer < 0 || layer >= kMaxLayers) return;
    LayerRecord &L = PDB[layer];
    if (!L.groups) return;
    u32 kept = 0;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *gr = L.groups[g];
        if (gr && (gr->flags & kGroupSelected)) {
            std::free(gr->bonds);
            std::free(gr->points);
            std::free(gr->secondBlock);
            std::free(gr);
            if (L.atoms) std::free(L.atoms[g]);
            continue;
        }
        L.groups[kept] = gr;
        if (L.atoms) L.atoms[kept] = L.atoms[g];
        ++kept;
    }
    for (u32 g = kept; g < L.nbGroups; ++g) {
        L.groups[g] = nullptr;
        if (L.atoms) L.atoms[g] = nullptr;
    }
    L.nbGroups = static_cast<u16>(kept);
}

} // namespace ormex
