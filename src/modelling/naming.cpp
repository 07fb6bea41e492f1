// Side-chain atom-naming conventions.
#include "modelling/naming.h"

#include "model/hbond.h"
#include "model/records.h"
#include "model/torsion.h"

namespace ormex {

namespace {

// Tests one side-chain torsion per residue (two for Val) and, when it breaks the convention,
// exchanges coordinates between equivalent slots while names and atom records stay put. Atoms are
// addressed by fixed slot numbers, so Defined has to pass before TorsionOf or Exchange reads them.
// FixNamingConvention runs CheckNamingConvention over a layer between freeing its H-bond list and
// detecting it again.
f64 TorsionOf(const GroupRecord &G, int a, int b, int c, int d) {
    const f64(*p)[3] = G.coords();
    return torchk(p[a][0], p[a][1], p[a][2], p[b][0], p[b][1], p[b][2], p[c][0], p[c][1], p[c][2],
                  p[d][0], p[d][1], p[d][2]);
}

void Exchange(GroupRecord &G, int a, int b) {
    for (int c = 0; c < 3; ++c) {
        const f64 t = G.coords()[a][c];
        G.coords()[a][c] = G.coords()[b][c];
        G.coords()[b][c] = t;
    }
}

bool Defined(const GroupRecord &G, int last) {
    if (G.atomCount <= last) return false;
    for (int s = 0; s <= last; ++s)
        if (IsUndefinedCoord(G.coords()[s])) return false;
    return true;
}

// Exchanging the two ends of a planar group turns the torsion by about 180 degrees, so 120 becomes
// about -60 and passes next time. Exactly 90 or -90 is kept.
bool Broken(f64 t) {
    return t < -90.0 || t > 90.0;
}

} // namespace

u8 CheckNamingConvention(i16 layer, u16 group, u16 *fixedCount) {
    if (layer < 0 || layer >= kMaxLayers || !PDB[layer].groups || group >= PDB[layer].nbGroups ||
        !PDB[layer].groups[group])
        return 0;
    GroupRecord &G = *PDB[layer].groups[group];
    bool fixed = false;
    u8 result = 0;
    switch (G.kind) {
    case 'D':
        if (Defined(G, 7) && Broken(TorsionOf(G, 1, 4, 5, 6))) {
            Exchange(G, 6, 7);
            fixed = true;
            result = 1;
        }
        break;
    case 'E':
        if (Defined(G, 8) && Broken(TorsionOf(G, 4, 5, 6, 7))) {
            Exchange(G, 7, 8);
            fixed = true;
            result = 1;
        }
        break;
    case 'F':
    case 'Y':
        if (Defined(G, 9) && Broken(TorsionOf(G, 1, 4, 5, 6))) {
            // Both ring pairs go together; exchanging one alone would leave bonds crossing the
            // ring.
            Exchange(G, 6, 7);
            Exchange(G, 8, 9);
            fixed = true;
        }
        break;
    case 'R':
        if (Defined(G, 10) && Broken(TorsionOf(G, 6, 7, 8, 9))) {
            Exchange(G, 9, 10);
            fixed = true;
            result = 1;
        }
        break;
    case 'V':
        if (Defined(G, 6)) {
            const f64 t1 = TorsionOf(G, 0, 1, 4, 5);
            const f64 t2 = TorsionOf(G, 0, 1, 4, 6);
            // Swaps when t2 lies less than 180 degrees below t1 around the circle. With t1 = 60
            // and t2 = -60 it swaps; the resulting -60 and 60 are kept.
            const bool swap = t1 >= 0 ? (t1 - 180.0 < t2 && t2 < t1) : (t2 < t1 || t2 > t1 + 180.0);
            if (swap) {
                Exchange(G, 5, 6);
                fixed = true;
            }
        }
        break;
    default:
        break;
    }
    if (fixed && fixedCount) ++*fixedCount;
    return result;
}

u32 FixNamingConvention(i16 layer, u16 *fixedCount) {
    if (layer < 0 || layer >= kMaxLayers || !PDB[layer].groups) return 0;
    LayerRecord &L = PDB[layer];
    const bool hadList = L.hbonds != nullptr;
    if (hadList) HbondListFree(layer);
    u16 local = 0;
    u16 *count = fixedCount ? fixedCount : &local;
    // The caller's counter may start above zero, so only its growth shows that this layer changed.
    const u16 before = *count;
    for (u32 g = 0; g < L.nbGroups; ++g)
        CheckNamingConvention(layer, static_cast<u16>(g), count);
    u32 redraw = *count != before ? 1 : 0;
    if (hadList && DetectHbond(layer) != 0) redraw = 1;
    return redraw;
}

} // namespace ormex
