// Facing side chains and neighbourhoods of the selection.
#include "model/facing.h"

#include <cmath>

#include "model/geometry.h"
#include "model/records.h"
#include "model/selection.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// The side-chain direction point of a residue: CB, or CA for a glycine; null when missing.
const f64 *FacingPoint(const GroupRecord &H) {
    // The atom count is checked before the slot is read: a group needs at least 2 atoms when its
    // kind is 'G' and at least 5 otherwise, or it has no direction point.
    const u16 slot = H.kind == 'G' ? 1 : 4;
    if (H.atomCount <= slot) return nullptr;
    const f64 *p = H.coords()[slot];
    return IsUndefinedCoord(p) ? nullptr : p;
}

// Shared body of the two neighbourhood searches. Each defined atom of a marked group is compared
// with the atoms of every group not yet selected, and one pair within the radius is enough to
// select that group. With sideOnly both sides start at slot 4, so groups of four atoms or fewer
// neither reach out nor get selected.
void Neighbours(i16 layer, f64 radius, bool sideOnly) {
    if (layer < 0 || layer >= kMaxLayers) return;
    LayerRecord &L = PDB[layer];
    if (!L.groups) return;
    // The starting selection is kept in the scratch bit because the loop below sets selected bits
    // as it goes. Reading the selected bit there would let new neighbours bring in their own
    // neighbours, and the result would depend on group order.
    TransferLayerFlag(layer, kGroupSelected, kGroupScratch);
    const f64 r2 = radius * radius;
    const u16 from = sideOnly ? 4 : 0;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!(G->flags & kGroupScratch)) continue;
        if (sideOnly && G->atomCount < 5) continue;
        for (u16 a = from; a < G->atomCount; ++a) {
            const f64 *pa = G->coords()[a];
            if (IsUndefinedCoord(pa)) continue;
            for (u32 h = 0; h < L.nbGroups; ++h) {
                GroupRecord *H = L.groups[h];
                // Skipping groups already selected keeps the original selection in place and saves
                // testing a group again once one atom has reached it.
                if ((H->flags & kGroupSelected) || H->atomCount == 0) continue;
                if (sideOnly && H->atomCount <= 4) continue;
                for (u16 b = from; b < H->atomCount; ++b)
                    if (DefinedWithin2(pa, H->coords()[b], r2)) {
                        H->flags |= kGroupSelected;
                        break;
                    }
            }
        }
    }
}

} // namespace

void DoSelectFacingSidechains(i16 layer, u16 group, f64 maxDist, f64 coneAngle) {
    if (layer < 0 || layer >= kMaxLayers) return;
    LayerRecord &L = PDB[layer];
    if (!L.groups || group >= L.nbGroups) return;
    const GroupRecord *G = L.groups[group];
    if (!IsAminoAcidKind(G->kind) || G->atomCount < 3) return;
    const f64 *n = G->coords()[0];
    const f64 *ca = G->coords()[1];
    const f64 *c = G->coords()[2];
    if (IsUndefinedCoord(n) || IsUndefinedCoord(ca) || IsUndefinedCoord(c)) return;
    f64 end[3];
    if (G->kind == 'G') {
        // A virtual CB 1.1 A from CA, at the same angle to CA-N and CA-C.
        const f64 theta = CalcAngle(n[0], n[1], n[2], ca[0], ca[1], ca[2], c[0], c[1], c[2]);
        // The three angles around CA are made to add up to 359.5 degrees, just short of the 360 of
        // a flat arrangement, so the point lies away from both N and C. For theta = 110 each of
        // the two angles is 124.75.
        const f64 angle = (359.5 - theta) / 2.0;
        AddAtomWithAngles(end, ca[0], ca[1], ca[2], n[0], n[1], n[2], c[0], c[1], c[2], 1.1, angle,
                          angle);
    } else {
        if (G->atomCount < 5 || IsUndefinedCoord(G->coords()[4])) return;
        for (int k = 0; k < 3; ++k)
            end[k] = G->coords()[4][k];
    }
    const f64 axis[3] = {end[0] - ca[0], end[1] - ca[1], end[2] - ca[2]};
    const f64 axisLen = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // Cosines are compared instead of angles: a larger cosine means a narrower angle. A coneAngle
    // of 180 gives a limit of cos(45 degrees), about 0.707.
    const f64 limit = std::cos(coneAngle * 0.5 * (M_PI / 2.0) / 180.0);
    for (u32 h = 0; h < L.nbGroups; ++h) {
        GroupRecord *H = L.groups[h];
        // The bit is cleared before any test, so groups that are not amino acids or lack the
        // needed atom end up unselected too.
        H->flags &= ~static_cast<u32>(kGroupSelected);
        if (!IsAminoAcidKind(H->kind)) continue;
        const f64 *p = FacingPoint(*H);
        if (!p) continue;
        const f64 v[3] = {p[0] - ca[0], p[1] - ca[1], p[2] - ca[2]};
        const f64 d = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // The zero lengths are excluded because the next line divides by both.
        if (d > maxDist || d == 0.0 || axisLen == 0.0) continue;
        if ((v[0] * axis[0] + v[1] * axis[1] + v[2] * axis[2]) / (d * axisLen) > limit)
            H->flags |= kGroupSelected;
    }
}

void SelectFacing(i16 layer) {
    if (layer < 0 || layer >= kMaxLayers) return;
    LayerRecord &L = PDB[layer];
    if (!L.groups) return;
    for (u32 g = 0; g < L.nbGroups; ++g)
        L.groups[g]->flags &= ~static_cast<u32>(kGroupScratch);
    // Each reference overwrites the layer's selection with its own answer, so the verdicts are
    // gathered in the scratch bit, cleared beforehand, and become the selection only after the
    // last reference.
    for (u32 g = 0; g < L.nbGroups; ++g) {
        if (!IsAminoAcidKind(L.groups[g]->kind)) continue;
        // A reference without the atoms the test needs selects nothing (instead of leaving
        // the previous reference's answer to be counted again).
        SelectNone(layer, layer);
        DoSelectFacingSidechains(layer, static_cast<u16>(g), gViewSphereRadius, gViewConeSection);
        if (CountSelected(layer) > 1) L.groups[g]->flags |= kGroupScratch;
    }
    TransferLayerFlag(layer, kGroupScratch, kGroupSelected);
}

void SelectNeighboursOfSelection(i16 layer, f64 radius) {
    Neighbours(layer, radius, false);
}
void SelectNeighboursOfSelectedSidechains(i16 layer, f64 radius) {
    Neighbours(layer, radius, true);
}

} // namespace ormex
