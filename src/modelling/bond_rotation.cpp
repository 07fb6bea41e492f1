// Rotations of coordinate slots about an axis: the bond-rotation primitives the view's
// selection drag and the real-time torsion use.
#include <cmath>

#include "model/disulfide.h"
#include "model/geometry.h"
#include "model/records.h"
#include "modelling/bond_rotation.h"
#include "modelling/tools_state.h"

namespace ormex {

namespace {

// Fills o with the point a and u with the unit vector from a to b. Both are copies, so callers can
// turn the very atoms that define the axis without disturbing it. On false, o and u must not be
// used.
bool Axis(const f64 *a, const f64 *b, f64 o[3], f64 u[3]) {
    f64 n = 0;
    for (int k = 0; k < 3; ++k) {
        o[k] = a[k];
        u[k] = b[k] - a[k];
        n += u[k] * u[k];
    }
    n = std::sqrt(n);
    // Coincident points give a length of 0 and no direction; the negated test also rejects a NaN
    // length, before the division below.
    if (!(n > 0) || IsUndefinedCoord(a) || IsUndefinedCoord(b)) return false;
    for (int k = 0; k < 3; ++k)
        u[k] /= n;
    return true;
}

// Null when the layer or the group index is out of range or the layer has no group table, so
// callers test this one result before touching atoms.
GroupRecord *Group(i16 layer, u16 group) {
    if (layer < 0 || layer >= kMaxLayers || !PDB[layer].groups || group >= PDB[layer].nbGroups)
        return nullptr;
    return PDB[layer].groups[group];
}

} // namespace

// The disulfide update comes after the turn because it has to see the moved atoms; it runs for a
// cysteine even when the turn was refused.
void rotateBond(i16 layer, u16 group, u16 axisAtom, u16 firstMovingAtom, f64 angle) {
    TurnAboutBond(layer, group, axisAtom, firstMovingAtom, angle);
    const GroupRecord *g = Group(layer, group);
    if (g && g->kind == 'C') UpdateSSbonds(layer);
}

void TurnAboutBond(i16 layer, u16 group, u16 axisAtom, u16 firstMovingAtom, f64 angle) {
    GroupRecord *g = Group(layer, group);
    if (!g || axisAtom >= g->atomCount || firstMovingAtom >= g->atomCount) return;
    f64 o[3], u[3];
    if (!Axis(g->coords()[axisAtom], g->coords()[firstMovingAtom], o, u)) return;
    const f64 cs = std::cos(angle), sn = std::sin(angle);
    // chi2 of an isoleucine turns CD1 alone: CG2 hangs on CB, not on CG1.
    const bool ileChi2 = g->kind == 'I' && firstMovingAtom == 5;
    // The moving side is taken from slot order alone: with axisAtom 1 and firstMovingAtom 4, slots
    // 5 and up turn while 0, 2 and 3 stay. Slot 4 lies on the axis, so turning it would change
    // nothing.
    for (u32 s = firstMovingAtom + 1u; s < g->atomCount; ++s) {
        if (ileChi2 && s != 7) continue;
        if (!IsUndefinedCoord(g->coords()[s])) TurnPointAbout(g->coords()[s], o, u, cs, sn);
    }
}

void rotateBondWithArbitraryAxis(i16 layer, u16 group, f64 x1, f64 y1, f64 z1, f64 x2, f64 y2,
                                 f64 z2, f64 angle) {
    GroupRecord *g = Group(layer, group);
    if (!g) return;
    const f64 a[3] = {x1, y1, z1}, b[3] = {x2, y2, z2};
    f64 o[3], u[3];
    if (!Axis(a, b, o, u)) return;
    const f64 cs = std::cos(angle), sn = std::sin(angle);
    for (u32 s = 0; s < g->atomCount; ++s)
        if (!IsUndefinedCoord(g->coords()[s])) TurnPointAbout(g->coords()[s], o, u, cs, sn);
    if (g->kind == 'C') UpdateSSbonds(layer);
}

// The mask is indexed by slot and needs an entry for each of the group's atoms. Marked axis atoms
// keep their place.
void RotateHETATMbond(i16 layer, u16 group, u16 atomA, u16 atomB, f64 angle) {
    GroupRecord *g = Group(layer, group);
    if (!g || !gTorsion.movingMask || atomA >= g->atomCount || atomB >= g->atomCount) return;
    f64 o[3], u[3];
    if (!Axis(g->coords()[atomA], g->coords()[atomB], o, u)) return;
    const f64 cs = std::cos(angle), sn = std::sin(angle);
    for (u32 s = 0; s < g->atomCount; ++s)
        if (gTorsion.movingMask[s] && !IsUndefinedCoord(g->coords()[s]))
            TurnPointAbout(g->coords()[s], o, u, cs, sn);
}

void RotateSelectionAroundAxis(i16 layer, f64 x1, f64 y1, f64 z1, f64 x2, f64 y2, f64 z2,
                               f64 angle) {
    if (layer < 0 || layer >= kMaxLayers) return;
    const f64 a[3] = {x1, y1, z1}, b[3] = {x2, y2, z2};
    f64 o[3], u[3];
    if (!Axis(a, b, o, u)) return;
    // One axis, sine and cosine serve all selected groups, so the selection turns as a rigid body.
    const f64 cs = std::cos(angle), sn = std::sin(angle);
    LayerRecord &L = PDB[layer];
    for (u32 gi = 0; L.groups && gi < L.nbGroups; ++gi) {
        GroupRecord *g = L.groups[gi];
        if (!g || !(g->flags & kGroupSelected)) continue;
        for (u32 s = 0; s < g->atomCount; ++s)
            if (!IsUndefinedCoord(g->coords()[s])) TurnPointAbout(g->coords()[s], o, u, cs, sn);
    }
}

} // namespace ormex
