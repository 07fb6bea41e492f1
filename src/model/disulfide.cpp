// Disulfide bonds: pairs of cysteines whose SG atoms lie within bonding distance.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "model/disulfide.h"
#include "model/hbond_grid.h"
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
    // The partners each cysteine may take, in increasing list order: the later cysteines
    // whose SG lies in the cells around its own, the cells as wide as the longer bond
    // distance, so that a placement of one cysteine among hundreds does not compare every
    // pair. A distance that is not a finite positive number compares every pair.
    const f64 reach2 = std::max(gMaxSSbndDist2, 6.76);
    const bool cells = std::isfinite(reach2) && reach2 > 0;
    const f64 cell = cells ? std::sqrt(reach2) * 1.001 + 1e-9 : 1.0;
    auto sg = [&](int i) -> const f64 * {
        const GroupRecord *G = L.groups[list[i]];
        if (G->atomCount < 6 || IsUndefinedCoord(G->coords()[5])) return nullptr;
        return G->coords()[5];
    };
    std::vector<std::pair<long long, int>> byCell;
    if (cells) {
        for (int i = 0; i < n; ++i)
            if (const f64 *p = sg(i))
                byCell.push_back({GridCellKey(GridCellOf(p[0], cell), GridCellOf(p[1], cell),
                                              GridCellOf(p[2], cell)),
                                  i});
        std::sort(byCell.begin(), byCell.end());
    }
    std::vector<int> later;
    auto partners = [&](int i) -> const std::vector<int> & {
        later.clear();
        if (!cells) {
            for (int j = i + 1; j < n; ++j)
                later.push_back(j);
            return later;
        }
        const f64 *p = sg(i);
        if (!p) return later;
        const long long x = GridCellOf(p[0], cell), y = GridCellOf(p[1], cell),
                        z = GridCellOf(p[2], cell);
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy)
                for (long long dz = -1; dz <= 1; ++dz) {
                    const long long k = GridCellKey(x + dx, y + dy, z + dz);
                    auto it = std::lower_bound(byCell.begin(), byCell.end(), std::pair{k, 0});
                    for (; it != byCell.end() && it->first == k; ++it)
                        if (it->second > i) later.push_back(it->second);
                }
        std::sort(later.begin(), later.end());
        return later;
    };
    auto pass = [&](f64 hi2) {
        for (int i = 0; i < n; ++i) {
            if (L.groups[list[i]]->ssPartner != kNone16) continue;
            for (const int j : partners(i)) {
                GroupRecord *A = L.groups[list[i]];
                GroupRecord *B = L.groups[list[j]];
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
