// Small lookups and drawing steps the drawing code of the 3D view shares: a group's slot
// coordinates, atoms and (half) bonds between points, an atom's element and an element's
// radius, each safe on missing groups, slots and elements.
#pragma once

#include <cmath>

#include "model/records.h"
#include "render/walk.h"

namespace ormex {

// The coordinates of slot `slot` of group g; an undefined point for a missing group or slot.
inline const f64 *SlotAt(const GroupRecord *g, int slot) {
    static const f64 undefined[3] = {kUndefinedCoord, kUndefinedCoord, kUndefinedCoord};
    if (!g || slot < 0 || slot >= g->atomCount) return undefined;
    return g->coords()[slot];
}

// An atom at p, a bond from a to b, and the half of the bond a-b that starts at a, through
// the current back end of the walk.
inline void AtomAt(const f64 *p) {
    Atom(p[0], p[1], p[2]);
}
inline void BondAt(const f64 *a, const f64 *b) {
    Bond(a[0], a[1], a[2], b[0], b[1], b[2]);
}
inline void HalfAt(const f64 *a, const f64 *b) {
    const f64 m[3] = {(a[0] + b[0]) * 0.5, (a[1] + b[1]) * 0.5, (a[2] + b[2]) * 0.5};
    BondAt(a, m);
}

// The element of an atom of a layer; 0 when the group, the slot or its atom record is missing.
inline u16 ElementAt(const LayerRecord &L, u32 group, u32 slot) {
    if (!L.atoms || group >= L.nbGroups || !L.atoms[group] || !L.groups[group] ||
        slot >= L.groups[group]->atomCount)
        return 0;
    return L.atoms[group][slot].element;
}

// The radius of an element of the periodic table; 1.5 for an unknown element.
inline f32 ElementRadius(u16 element) {
    return element < kNbElements ? periodicTable[element].radius : 1.5f;
}

// Calls point(q) for each dot of a sphere of radius r about p: parallels a radians apart from
// the south pole up, and on each, dots about a radians of arc apart.
template <class F> void ForEachSphereDot(const f64 *p, f64 r, f64 a, F &&point) {
    for (int i = 0;; ++i) {
        const f64 th = -M_PI / 2 + i * a;
        if (th > M_PI / 2 + 1e-9) break;
        const f64 c = std::cos(th);
        const f64 dphi = std::fabs(c) > 1e-12 ? a / std::fabs(c) : 100000.0;
        for (int j = 0;; ++j) {
            const f64 ph = 2 * M_PI - j * dphi;
            if (ph < -1e-9) break;
            const f64 q[3] = {p[0] + r * std::cos(ph) * c, p[1] + r * std::sin(th),
                              p[2] + r * std::sin(ph) * c};
            point(q);
        }
    }
}

} // namespace ormex
