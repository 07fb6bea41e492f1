// H-bonds and clashes of a layer with their distances, the solvent-accessible dots and the
// point clouds of groups.
#include <GL/gl.h>

#include <cmath>

#include "core/fileutil.h"
#include "model/layer_parts.h"
#include "model/records.h"
#include "render/colour.h"
#include "render/draw_atoms.h"
#include "render/graphic_window.h"
#include "render/pov_backend.h"
#include "render/primitives.h"
#include "render/scene.h"
#include "render/scene_internal.h"
#include "render/walk.h"
#include "render/walk_record.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Draws a layer's H-bonds and clashes with their distances, its solvent-accessible dots, and the
// point cloud of a single group. DrawHbond filters the bond records by what is visible and raises
// isHbond while its bonds go to the back end. Both accessible-dot entry points run AccessibleDots,
// which has MarkNeighbours flag the groups near the current one and then tests dots against those
// groups only. That flag, kGroupScratch, is overwritten for each group handled, so it must not
// carry other meaning across these calls.
void CopyF(f32 d[3], const f32 s[3]) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
}

// Reference atom of a group for the slab test, null for a hetero group.
const f64 *SlabReference(const GroupRecord *g) {
    // Kinds up to 89 are amino acids, tested by slot 1; kinds below 127 are nucleotides, tested by
    // slot 10.
    if (g->kind <= 89) return SlotAt(g, 1);
    if (g->kind < 127) return SlotAt(g, 10);
    return nullptr;
}

// Marks with group flag 0x10000 every group of the layer with an atom within 6.6 A of an
// atom of group gi (gi marks itself).
void MarkNeighbours(const LayerRecord &L, u32 gi) {
    // Marks left from the previous group must go first, or they would add distant groups to the
    // burial test.
    for (u32 k = 0; k < L.nbGroups; ++k)
        if (L.groups[k]) L.groups[k]->flags &= ~static_cast<u32>(kGroupScratch);
    const GroupRecord *g = L.groups[gi];
    // The group marks itself so that its own atoms can bury dots as well, and so that the search
    // below passes over it.
    L.groups[gi]->flags |= kGroupScratch;
    for (u32 s = 0; s < g->atomCount; ++s) {
        const f64 *a = g->coords()[s];
        for (u32 k = 0; k < L.nbGroups; ++k) {
            GroupRecord *o = L.groups[k];
            if (!o || (o->flags & kGroupScratch)) continue;
            for (u32 t = 0; t < o->atomCount; ++t) {
                const f64 *b = o->coords()[t];
                const f64 dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
                // 43.56 is 6.6 squared, which saves the square root. Two spheres, each enlarged by
                // 1.4, touch only if their centres are no further apart than both radii plus 2.8,
                // so 6.6 covers radii that add up to 3.8.
                if (dx * dx + dy * dy + dz * dz <= 43.56) {
                    o->flags |= kGroupScratch;
                    break;
                }
            }
        }
    }
}

// The accessible dots of one layer. gl: the OpenGL overlay version (window test, element
// colours, one point batch per atom); otherwise the version shared with the ray tracer.
void AccessibleDots(i16 layer, bool gl) {
    const LayerRecord &L = PDB[layer];
    if (!L.groups || L.nbGroups == 0) return;
    const f64 a = DotAngleStep(gSurfDotDensity) * M_PI / 180.0;
    for (u32 gi = 0; gi < L.nbGroups; ++gi) {
        GroupRecord *g = L.groups[gi];
        if (!g || !(g->flags & kGroupAccessibleDots)) continue;
        const f64 *ref = SlabReference(g);
        if (slab && ref && !InSlab(ref)) continue;
        // Must run before the atoms of this group, since the burial test reads the marks. They
        // hold for group gi only.
        MarkNeighbours(L, gi);
        const bool hetero = g->kind == kKindHetero;
        for (u32 s = 0; s < g->atomCount; ++s) {
            const f64 *p = g->coords()[s];
            const u16 el = ElementAt(L, gi, s);
            // The sphere is the atom's radius enlarged by 1.4; rk in the burial test needs the
            // same addition for the two to agree.
            const f64 R = ElementRadius(el) + 1.4;
            if (hetero && slab && !InSlab(p)) continue;
            u32 slotColour = g->backboneColor;
            // Slots from 4 on in an amino acid and from 11 on in a nucleotide take the side-chain
            // colour; hetero groups use the backbone colour throughout.
            if (!hetero && ((g->kind <= 89 && s >= 4) || (g->kind > 89 && s >= 11)))
                slotColour = g->sideColor;
            const u32 elementColour = el < kNbElements ? periodicTable[el].color : 0;
            if (gl) {
                i16 w[2];
                GL_IntersectScreen(w, p);
                // This skip comes before glBegin, so no batch is left open.
                if (w[0] < 0 || w[1] < 0 || w[0] > RenderW || w[1] > RenderH) continue;
                theColorForFastLine = elementColour;
                if (DrawGL()) {
                    if (Anaglyph()) {
                        const f32 *e = AnaglyphEyeColor();
                        glColor3f(e[0], e[1], e[2]);
                    } else {
                        const RGBColor c = Index2Color(elementColour);
                        glColor3f(c.red / 65535.f, c.green / 65535.f, c.blue / 65535.f);
                    }
                    glBegin(GL_POINTS);
                }
            } else {
                // blackColorIndex means no colour was chosen and falls back to the element's; the
                // OpenGL version above always takes the element colour.
                theColorForFastLine = slotColour == blackColorIndex ? elementColour : slotColour;
            }
            ForEachSphereDot(p, R, a, [&](const f64 *q) {
                for (u32 k = 0; k < L.nbGroups; ++k) {
                    const GroupRecord *o = L.groups[k];
                    if (!o || !(o->flags & kGroupScratch)) continue;
                    for (u32 t = 0; t < o->atomCount; ++t) {
                        // A dot lies on its own atom's sphere, where rounding could make it count
                        // as buried.
                        if (k == gi && t == s) continue;
                        const f64 *b = o->coords()[t];
                        const f64 rk = ElementRadius(ElementAt(L, k, t)) + 1.4;
                        const f64 dx = q[0] - b[0], dy = q[1] - b[1], dz = q[2] - b[2];
                        // Leaves only the lambda: this dot is dropped and the sphere goes on with
                        // the next.
                        if (dx * dx + dy * dy + dz * dz < rk * rk) return; // buried
                    }
                }
                if (slab && !InSlab(q)) return;
                if (gl) {
                    if (RenderType == kRenderRecord) {
                        // The recorder stores model coordinates; the direct branch below applies
                        // the view matrix itself.
                        RecordPoint(q[0], q[1], q[2]);
                    } else if (DrawGL()) {
                        f64 v[3];
                        transformPoint(v, q[0], q[1], q[2], *gCurViewMatrix);
                        glVertex3d(v[0], v[1], v[2]);
                    }
                } else if (RenderType == kRenderOpenGL || RenderType == kRenderRecord) {
                    GL_point(q[0], q[1], q[2]);
                } else if (RenderType == kRenderPOV) {
                    POV_point(q[0], q[1], q[2]);
                }
            });
            // Closes the batch under the same condition that opened it.
            if (gl && DrawGL()) glEnd();
        }
    }
}

} // namespace

void DrawHbond(i16 layer) {
    LayerRecord &L = PDB[layer];
    CPKcolors = 0;
    // Stays 1 while bonds are drawn; each way out of the method has to set it back to 0.
    isHbond = 1;
    if (!L.hbonds || L.nbHbonds == 0) {
        isHbond = 0;
        return;
    }
    for (u32 i = 0; i < L.nbHbonds; ++i) {
        const HBondRecord &h = L.hbonds[i];
        if (!h.shown) continue;
        if (h.donorGroup >= L.nbGroups || h.acceptorGroup >= L.nbGroups) continue;
        GroupRecord *dg = L.groups[h.donorGroup];
        GroupRecord *ag = L.groups[h.acceptorGroup];
        if (!dg || !ag || !GroupVisible(dg)) continue;
        // donorAtom is an index into the layer's hydrogens when donorIsHydrogen is set, and a slot
        // of the donor group otherwise. A hydrogen donor that cannot be found drops the bond.
        const bool hydrogenDonor = h.donorIsHydrogen && L.hydrogens && h.donorAtom < L.nbHydrogens;
        if (h.donorIsHydrogen && !hydrogenDonor) continue;
        // With a hidden side chain only bonds from the main-chain slots 0 to 3 remain; a hydrogen
        // is judged by the atom it sits on.
        if (!gShowSidechainsWhenBackboneHidden && dg->kind <= 89 &&
            !(dg->flags & kGroupSideChainShown)) {
            const u16 slot = hydrogenDonor ? L.hydrogens[h.donorAtom].parentAtom : h.donorAtom;
            if (slot > 3) continue;
        }
        if (!GroupVisible(ag)) continue;
        if (dg->kind == kKindHetero) dg->flags |= kGroupSideChainShown;
        // Hetero atoms count as side chain in the test below, so the flag must be set before it,
        // or bonds to slots above 3 would be dropped. The flag stays set on the group afterwards.
        if (ag->kind == kKindHetero) ag->flags |= kGroupSideChainShown;
        // The acceptor's atom must itself be on view: slots 0 to 3 go by the backbone, later slots
        // by the side chain.
        if (h.acceptorAtom <= 3) {
            if (gShowSidechainsWhenBackboneHidden && !(ag->flags & kGroupShown)) continue;
        } else if (!(ag->flags & kGroupSideChainShown)) {
            continue;
        }
        f64 start[3];
        if (hydrogenDonor) {
            const HydrogenRecord &H = L.hydrogens[h.donorAtom];
            // When hydrogens are not shown, the line starts at the parent atom instead of at an
            // invisible point.
            if (L.flags & kLayerShowHydrogens) {
                start[0] = H.x;
                start[1] = H.y;
                start[2] = H.z;
            } else {
                const f64 *p = SlotAt(dg, H.parentAtom);
                start[0] = p[0];
                start[1] = p[1];
                start[2] = p[2];
            }
        } else {
            const f64 *p = SlotAt(dg, h.donorAtom);
            start[0] = p[0];
            start[1] = p[1];
            start[2] = p[2];
        }
        const f64 *end = SlotAt(ag, h.acceptorAtom);
        // Both ends must be in the slab; a bond is dropped whole rather than clipped.
        if (!InSlab(start) || !InSlab(end)) continue;
        theColorForFastLine = h.color;
        const f64 mid[3] = {(start[0] + end[0]) * 0.5, (start[1] + end[1]) * 0.5,
                            (start[2] + end[2]) * 0.5};
        if (RenderLikeGL()) {
            // The sort of bond is recognised by its colour index alone; an index that is neither
            // the strong nor the weak H-bond colour gets the clash colour.
            if (h.color == gIndexColor[kColorStrongHbond])
                CopyF(genericBond, textureStrongHbnd);
            else if (h.color == gIndexColor[kColorWeakHbond])
                CopyF(genericBond, textureWeakHbnd);
            else
                CopyF(genericBond, textureClash);
            Bond(start[0], start[1], start[2], end[0], end[1], end[2]);
            if (L.flags & kLayerShowHbondDistances) {
                char text[64];
                DBL2Str(h.distance, text, static_cast<u16>(gNbDecimals));
                // Scales the 0 to 1 components to 16 bits, so that 0.5 becomes 32767 and the text
                // matches its bond.
                const RGBColor c = {static_cast<u16>(genericBond[0] * 65535),
                                    static_cast<u16>(genericBond[1] * 65535),
                                    static_cast<u16>(genericBond[2] * 65535)};
                // The label size is a global; it is swapped for the distance text and restored so
                // that residue labels keep theirs.
                const i16 saved = gLabelTextSize;
                gLabelTextSize = gDistanceTextSize;
                GL_draw_string(mid[0] - 0.3, mid[1], mid[2] + 0.1, text, c);
                gLabelTextSize = saved;
            }
        } else if (RenderType == kRenderPOV) {
            if (gDottedPOV_HBond) {
                // Splits the bond into 13 equal parts, 7 dashes with 6 gaps between them, stepping
                // from the acceptor towards the donor. A bond of length 2.6 has parts of 0.2;
                // dashes begin at 0, 0.4 and so on up to 2.4, and the last ends at 2.6, on the
                // start point.
                const f64 s[3] = {(start[0] - end[0]) / 13, (start[1] - end[1]) / 13,
                                  (start[2] - end[2]) / 13};
                f64 q[3] = {end[0], end[1], end[2]};
                for (int k = 0; k < 7; ++k) {
                    Bond(q[0], q[1], q[2], q[0] + s[0], q[1] + s[1], q[2] + s[2]);
                    for (int j = 0; j < 3; ++j)
                        q[j] += 2 * s[j];
                }
            } else {
                Bond(start[0], start[1], start[2], end[0], end[1], end[2]);
            }
            if (L.flags & kLayerShowHbondDistances) POVWriteDist(mid, h.distance);
        }
    }
    isHbond = 0;
}

// Honours the groups' own colours and also serves the ray tracer.
void DrawQ3DAccessible(i16 layer) {
    AccessibleDots(layer, false);
}

void DrawAccessibleDotsGL(i16 layer) {
    AccessibleDots(layer, true);
}

// index has to be the position of g in the layer, because the element lookup goes through it and
// not through g.
void DrawPoints(i16 layer, GroupRecord *g, u16 index) {
    const LayerRecord &L = PDB[layer];
    if (!g->points || g->pointCount == 0) return;
    const bool amino = g->kind <= 89;
    if (slab && amino && !InSlab(SlotAt(g, 1))) return;
    u32 n = g->atomCount;
    // Points of atoms in hidden side-chain slots are left out, so n acts as the limit for P.atom
    // below.
    if (!(g->flags & kGroupSideChainShown)) {
        if (amino)
            n = n < 4 ? n : 4;
        else if (g->kind < 127)
            n = n < 11 ? n : 11;
    }
    for (u32 i = 0; i < g->pointCount; ++i) {
        const GroupPointRecord &P = g->points[i];
        // Both limits are inclusive.
        if (!(gMinPointDrawableValue <= P.value && P.value <= gMaxPointDrawableValue) ||
            P.atom >= n)
            continue;
        // An amino acid was tested once by its CA; for other groups the atom each point belongs to
        // decides.
        if (!amino && slab && !InSlab(SlotAt(g, P.atom))) continue;
        if (gColorPointsByType) {
            const u16 el = ElementAt(L, index, P.atom);
            theColorForFastLine = el < kNbElements ? periodicTable[el].color : 0;
        } else {
            // Turns the value into a colour and clamps it at 0.5 either way. Positive values run
            // from blue near 0 through cyan at 0.25 to green at 0.5; zero and negative values run
            // from green at 0 through yellow at -0.25 to red at -0.5. A value of 0.1 gives green
            // 0.4 and blue 1.
            f64 r = 0, gr = 0, b = 0;
            const f64 v = P.value;
            if (v > 0) {
                const f64 t = v < 0.5 ? v : 0.5;
                if (t <= 0.25) {
                    gr = 4 * t;
                    b = 1;
                } else {
                    gr = 1;
                    b = 2 - 4 * t;
                }
            } else {
                const f64 t = -v < 0.5 ? -v : 0.5;
                if (t <= 0.25) {
                    r = 4 * t;
                    gr = 1;
                } else {
                    r = 1;
                    gr = 2 - 4 * t;
                }
            }
            const RGBColor c = {static_cast<u16>(r * 65535), static_cast<u16>(gr * 65535),
                                static_cast<u16>(b * 65535)};
            theColorForFastLine = Color2Index(c);
        }
        // Point clouds go only to the OpenGL-like back ends; a ray-traced scene gets none from
        // here.
        if (RenderLikeGL()) GL_Fpoint(P.x, P.y, P.z);
    }
}

} // namespace ormex
