// Disulfide bonds: pairs of cysteines whose SG atoms lie within bonding distance.
#include <cmath>
#include <cstdio>
#include <vector>

#include "model/disulfide.h"
#include "model/records.h"
#include "settings/settings.h"

namespace ormex {

void UpdateSSbonds(i16 layer) {
    LayerRecord &L = PDB[layer];
    if (!L.groups) return;
    // Every cysteine of the layer takes part: a fixed-size list left the disulfides of large
    // assemblies (hundreds of cysteines) unassigned without a word.
    std::vector<u16> list;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        if (!G || G->kind != 'C') continue;
        G->flags &= ~0x1000000u;
        G->firstSerial = G->ssPartner;
        G->ssPartner = kNone16;
        list.push_back(static_cast<u16>(g));
    }
    const int n = static_cast<int>(list.size());
    auto pass = [&](f64 hi2) {
        for (int i = 0; i < n; ++i) {
            for (int j = i + 1; j < n; ++j) {
                GroupRecord *A = L.groups[list[i]];
                GroupRecord *B = L.groups[list[j]];
                if (A->ssPartner != kNone16) break;
                if (B->ssPartner != kNone16 || A->atomCount < 6 || B->atomCount < 6) continue;
                const f64 *a = A->coords()[5];
                const f64 *b = B->coords()[5];
                if (IsUndefinedCoord(a) || IsUndefinedCoord(b)) continue;
                const f64 d2 = Dist2(a, b);
                if (d2 < 0.25 || d2 > hi2) continue;
                A->flags = (A->flags | 0x1000000u) & ~0x2000000u;
                B->flags = (B->flags | 0x1000000u) & ~0x2000000u;
                A->ssPartner = list[j];
                B->ssPartner = list[i];
                break;
            }
        }
    };
    pass(gMaxSSbndDist2);
    pass(6.76);
    for (int i = 0; i < n; ++i) {
        GroupRecord *A = L.groups[list[i]];
        if (A->ssPartner != A->firstSerial) {
            L.flags |= 0x60000;
            break;
        }
    }
}
} // namespace ormex
