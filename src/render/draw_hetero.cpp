// Hetero groups (ligands, waters, ions, unknown amino acids, terminal pseudo-groups) from
// their explicit bond lists with bond orders as parallel lines, and the layer's hydrogens.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "model/records.h"
#include "modelling/scores.h"
#include "modelling/tools_state.h"
#include "render/colour.h"
#include "render/draw_atoms.h"
#include "render/primitives.h"
#include "render/scene.h"
#include "render/walk.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Numbers past the table take entry 0's colour.
u32 ElementColour(u16 element) {
    return element < kNbElements ? periodicTable[element].color : periodicTable[0].color;
}

// The atom positions drawn so far for one hetero group (exact comparison of the three
// coordinates). It grows as needed: a group may reach any number of distinct positions.
class DrawnAtoms {
  public:
    bool Contains(const f64 *p) const {
        for (const auto &q : atoms_)
            if (q[0] == p[0] && q[1] == p[1] && q[2] == p[2]) return true;
        return false;
    }
    // Adds p unless present; true when it was added.
    bool Add(const f64 *p) {
        if (Contains(p)) return false;
        atoms_.push_back({p[0], p[1], p[2]});
        return true;
    }

  private:
    std::vector<std::array<f64, 3>> atoms_;
};

// One drawn line: a is the end at the bond's first atom, b the end at its partner. HalfLine relies
// on that order.
struct Segment {
    f64 a[3], b[3];
};

// Offset of the lines of a multiple bond: in the plane of p1, p2 and the reference atom,
// perpendicular to the bond, away from the reference atom. When the reference atom gives no
// plane (it lies on the bond's line), the lines are laid out perpendicular to the bond in
// the plane that holds the bond and the coordinate axis it is least aligned with.
void MultipleBondOffset(const f64 *p1, const f64 *p2, const f64 *ref, f64 length, f64 o[3]) {
    const f64 d[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    f64 v[3] = {ref[0] - p1[0], ref[1] - p1[1], ref[2] - p1[2]};
    auto cross = [](const f64 *a, const f64 *b, f64 *r) {
        r[0] = a[1] * b[2] - a[2] * b[1];
        r[1] = a[2] * b[0] - a[0] * b[2];
        r[2] = a[0] * b[1] - a[1] * b[0];
    };
    f64 vd[3];
    // (v x d) x d is the part of v perpendicular to d, reversed and scaled, so it points away from
    // the reference atom. With p1 = (0,0,0), p2 = (1,0,0) and ref = (0,1,0), vd is (0,0,-1) and o
    // is (0,-1,0); a length of 0.045 makes it (0,-0.045,0).
    cross(v, d, vd);
    cross(vd, d, o);
    f64 n = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
    // The negated test also catches a NaN norm. An undefined reference atom would still yield
    // numbers, but no meaningful plane.
    if (!(n > 1e-12) || IsUndefinedCoord(ref)) {
        // Ties keep the lower axis: a bond along x, d = (1.3,0,0), picks y (k = 1), which cannot
        // be parallel to it.
        int k = 0;
        if (std::fabs(d[1]) < std::fabs(d[k])) k = 1;
        if (std::fabs(d[2]) < std::fabs(d[k])) k = 2;
        for (f64 &c : v)
            c = 0;
        v[k] = 1;
        cross(v, d, vd);
        cross(vd, d, o);
        n = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
    }
    // Two atoms at one position give no direction; the zero offset avoids dividing by n and lets
    // the lines coincide.
    if (!(n > 0)) {
        o[0] = o[1] = o[2] = 0;
        return;
    }
    for (int k = 0; k < 3; ++k)
        o[k] *= length / n;
}

void HalfLine(const Segment &s, bool fromA) {
    if (fromA)
        HalfAt(s.a, s.b);
    else
        HalfAt(s.b, s.a);
}

bool GroupShownForH(const GroupRecord *g) {
    return GroupVisible(g);
}

} // namespace

// Goes through the bond list drawing lines and end atoms, then handles groups without bonds or
// with a single atom, then the label. Colour, element and style are passed in globals such as
// theColorForFastLine, AtomSymbol and spacefill, so they must be set before the primitive is
// called. index must be g's own position in the layer, because it is compared with partnerGroup.
void Draw_HETATM(i16 layer, GroupRecord *g, u16 index) {
    const LayerRecord &L = PDB[layer];
    if ((g->flags & kGroupHHT) && !(L.flags & kLayerShowHydrogens)) return;
    const bool underRotation = gTorsionInProgress && gTorsion.layer == layer &&
                               gTorsion.group == index && gTorsion.movingMask;
    const u8 savedDotted = gDottedPOV_HBond;
    DrawnAtoms drawn;
    // blackColorIndex as the side colour means colouring by element, not drawing in black.
    const bool byElement = g->sideColor == blackColorIndex;
    theColorForFastLine = g->sideColor;

    for (u32 bi = 0; g->bonds && bi < g->bondCount; ++bi) {
        const BondRecord &b = g->bonds[bi];
        const bool inGroup = b.partnerGroup == index;
        const GroupRecord *pg =
            inGroup ? g : (b.partnerGroup < L.nbGroups ? L.groups[b.partnerGroup] : nullptr);
        const f64 *p1 = SlotAt(g, b.atom);
        const f64 *p2 = SlotAt(pg, b.partnerAtom);
        const u16 e1 = ElementAt(L, index, b.atom);
        const u16 e2 = ElementAt(L, b.partnerGroup, b.partnerAtom);
        const u8 savedSpace = spacefill;
        // Bonds to another group are drawn without spacefill; both ways out of this pass put the
        // saved value back.
        if (!inGroup) spacefill = 0;
        if (slab && !(InSlab(p1) && InSlab(p2))) {
            spacefill = savedSpace;
            continue;
        }
        Segment lines[2];
        int nLines = 0;
        // Complex rendering draws one line whatever the order. Otherwise an order above 4 leaves
        // nLines at 0, so atoms appear without a line.
        if (gGLcomplexRendering || b.order == 0 || b.order == 1) {
            std::memcpy(lines[0].a, p1, sizeof lines[0].a);
            std::memcpy(lines[0].b, p2, sizeof lines[0].b);
            nLines = 1;
            // During a torsion drag, a bond whose first atom stays in place is dotted. The
            // atomCount test keeps the mask index in range.
            const bool still =
                underRotation && b.atom < g->atomCount && !gTorsion.movingMask[b.atom];
            if (still) {
                isHbond = 1;
                gDottedPOV_HBond = 1;
            } else {
                isHbond = 0;
                gDottedPOV_HBond = savedDotted;
            }
        } else if (b.order >= 2 && b.order <= 4) {
            f64 o[3];
            // The two lines lie at plus and minus o, so they are 0.09 apart for order 2 and 0.11
            // for order 3. Order 4 keeps the plus line alone, on the side away from the reference
            // atom.
            MultipleBondOffset(p1, p2, SlotAt(g, b.planeAtom), b.order == 3 ? 0.055 : 0.045, o);
            for (int k = 0; k < 3; ++k) {
                lines[0].a[k] = p1[k] + o[k];
                lines[0].b[k] = p2[k] + o[k];
                lines[1].a[k] = p1[k] - o[k];
                lines[1].b[k] = p2[k] - o[k];
            }
            nLines = (b.order == 4) ? 1 : 2;
        }
        if (byElement) {
            // The colour global holds one colour at a time, so each line is drawn as two halves,
            // one from each end.
            theColorForFastLine = ElementColour(e1);
            AtomSymbol = e1;
            Atom(p1[0], p1[1], p1[2]);
            for (int l = 0; l < nLines; ++l)
                HalfLine(lines[l], true);
            theColorForFastLine = ElementColour(e2);
            AtomSymbol = e2;
            // For a partner in another group only the line is drawn here, not the atom.
            if (inGroup && drawn.Add(p2)) Atom(p2[0], p2[1], p2[2]);
            for (int l = 0; l < nLines; ++l)
                HalfLine(lines[l], false);
        } else {
            // One colour serves the whole group, so bonds need no split; drawn stops an atom
            // shared by several bonds from being drawn again.
            if (drawn.Add(p1)) {
                AtomSymbol = e1;
                Atom(p1[0], p1[1], p1[2]);
            }
            if (inGroup && drawn.Add(p2)) {
                AtomSymbol = e2;
                Atom(p2[0], p2[1], p2[2]);
            }
            for (int l = 0; l < nLines; ++l)
                Bond(lines[l].a[0], lines[l].a[1], lines[l].a[2], lines[l].b[0], lines[l].b[1],
                     lines[l].b[2]);
        }
        spacefill = savedSpace;
    }
    // The last bond may have left dotting on, which would carry over to later drawing.
    isHbond = 0;
    gDottedPOV_HBond = savedDotted;

    // A one-atom group bonded to another group was drawn above with spacefill forced to 0, so it
    // is drawn again here when spacefill is on.
    if (!g->bonds || g->bondCount == 0 || g->atomCount == 1) {
        const bool noBonds = !g->bonds || g->bondCount == 0;
        for (u32 s = 0; s < g->atomCount; ++s) {
            const f64 *p = g->coords()[s];
            if (slab && !InSlab(p)) return;
            AtomSymbol = ElementAt(L, index, s);
            if (byElement) theColorForFastLine = ElementColour(AtomSymbol);
            if (noBonds || spacefill) {
                const u32 c1 = gGLcomplexRendering;
                const u8 c2 = gAtomsSameColorAsBond, c3 = Q3DshowAtomsJoiningbonds,
                         c4 = gQ3DStaySolidInMotion;
                // These globals are forced for a single Atom call and then restored.
                if (!spacefill) gGLcomplexRendering = 1;
                gAtomsSameColorAsBond = 1;
                Q3DshowAtomsJoiningbonds = 1;
                gQ3DStaySolidInMotion = 1;
                Atom(p[0], p[1], p[2]);
                gGLcomplexRendering = c1;
                gAtomsSameColorAsBond = c2;
                Q3DshowAtomsJoiningbonds = c3;
                gQ3DStaySolidInMotion = c4;
            }
        }
    }
    if (RenderLikeGL() && g->sideColor != g->backboneColor) GL_create_obj(g->sideColor);
    if ((gRealTimeDrawLabels || !ViewMoving()) && (g->flags & kGroupLabelShown) &&
        gLabelDisplayKind == 1 && g->atomCount > 0) {
        char text[32];
        if (L.flags & kLayerCompoundLibrary) {
            const size_t n = strnlen(g->name, 11);
            std::memcpy(text, g->name, n);
            text[n] = 0;
        } else {
            char name[5] = {};
            std::memcpy(name, g->name, strnlen(g->name, 4));
            char num[9] = {};
            std::memcpy(num, g->resNum, 8);
            size_t n = std::strlen(num);
            // Trailing blanks are cut, so name "HOH" and number "12  " give "HOH12".
            while (n > 0 && num[n - 1] == ' ')
                num[--n] = 0;
            std::snprintf(text, sizeof text, "%s%s", name, num);
        }
        const RGBColor colour = g->labelColor ? Index2Color(g->labelColor) : gLabelColor;
        const f64 *p = g->coords()[0];
        GL_draw_string(p[0], p[1], p[2], text, colour);
    }
}

// With RenderLikeGL one call draws the hydrogens of the whole layer and group is ignored;
// otherwise only those of group are drawn, at the price of a scan over the full list.
void Draw_H(i16 layer, u16 group) {
    const LayerRecord &L = PDB[layer];
    for (u32 h = 0; L.hydrogens && h < L.nbHydrogens; ++h) {
        const HydrogenRecord &H = L.hydrogens[h];
        if (!L.groups || H.group >= L.nbGroups || !L.groups[H.group]) continue;
        GroupRecord *g = L.groups[H.group];
        if (!GroupShownForH(g) || g->kind == kKindHetero) continue;
        // The slab test uses slot 1 of the group, so a group's hydrogens appear or vanish
        // together.
        if (slab && !InSlab(SlotAt(g, 1))) continue;
        if (!RenderLikeGL() && H.group != group) continue;
        const u16 a = H.parentAtom;
        // Parent slots 0 to 3 count as backbone. Their hydrogens are left out in trace mode, and
        // when only the side chain of a hidden group is shown.
        if (a < 4 &&
            (gBackboneTrace || (gShowSidechainsWhenBackboneHidden && !(g->flags & kGroupShown))))
            continue;
        if (a >= 4 && !(g->flags & kGroupSideChainShown)) continue;
        // Set afresh for each hydrogen and cleared after it; the caller's value is not kept.
        spacefill = ((g->flags & kGroupVdwDots) && gGLcomplexRendering) ? 1 : 0;
        const u32 c = a > 3 ? g->sideColor : g->backboneColor;
        AtomSymbol = 1;
        const f64 hp[3] = {H.x, H.y, H.z};
        const f64 *pp = SlotAt(g, a);
        if (c == blackColorIndex) {
            // Colouring by element splits the bond at its midpoint m: one half in the hydrogen
            // colour, the other in the parent's. The parent atom itself is not drawn here.
            const f64 m[3] = {(hp[0] + pp[0]) * 0.5, (hp[1] + pp[1]) * 0.5, (hp[2] + pp[2]) * 0.5};
            CPKcolors = 1;
            theColorForFastLine = gIndexColor[kColorHydrogen];
            Atom(hp[0], hp[1], hp[2]);
            Bond(hp[0], hp[1], hp[2], m[0], m[1], m[2]);
            const u16 pe = ElementAt(L, H.group, a);
            theColorForFastLine = ElementColour(pe);
            AtomSymbol = pe;
            Bond(pp[0], pp[1], pp[2], m[0], m[1], m[2]);
        } else {
            if (RenderLikeGL()) GL_create_obj(c);
            theColorForFastLine = c;
            Atom(hp[0], hp[1], hp[2]);
            Bond(hp[0], hp[1], hp[2], pp[0], pp[1], pp[2]);
        }
        spacefill = 0;
    }
}

} // namespace ormex
