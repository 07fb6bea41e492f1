// Layers of n residues for the benchmarks of the alignment: letters in a fixed pattern, a
// backbone along a line, one gap every 50 columns, the layer in the alignment.
#pragma once
#include <cstdio>
#include <cstdlib>

#include "model/layers.h"
#include "model/records.h"

namespace ormex::bench {

inline constexpr char kLetters[] = "ACDEFGHIKLMNPQRSTVWY";

// A layer of n residues with a backbone along a line, one gap every 50 columns.
inline i16 Layer(u32 n, u32 seed) {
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

} // namespace ormex::bench
