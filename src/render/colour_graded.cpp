// Graded and diagnostic colour schemes: B-factors, backbone problems, protein problems.
#include <algorithm>
#include <limits>

#include "align/rama_zones.h"
#include "core/alerts.h"
#include "model/clash.h"
#include "model/facing.h"
#include "model/group_colors.h"
#include "model/hbond.h"
#include "model/records.h"
#include "model/select_property.h"
#include "model/selection.h"
#include "render/colour.h"
#include "render/colour_schemes.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// (stored B - lo) x scale for a value range; an empty data range (every B equal) gives the
// value "not a number", which the value ramp shows red.
struct BRange {
    // In stored units, which are hundredths of a B-factor; GetBackboneBfactor divides by 100 to
    // undo this.
    f64 lo = 0;
    // The default spreads stored values 0 to 10000, a B of 0 to 100, over the ramp: a stored 2500
    // gives 0.25.
    f64 scale = 0.0001;
    // Set when the highest value is not above the lowest, where 1 / (hi - lo) would have no use.
    bool empty = false;
    f64 Value(f64 stored) const {
        return empty ? std::numeric_limits<f64>::quiet_NaN() : (stored - lo) * scale;
    }
};

// Without gBfactorMinMaxPrefs the bounds passed in are ignored and the fixed range stays. With it,
// lo = 1000 and hi = 5000 turn a stored 2000 into 0.25. Callers start from lo = 10000 and hi = 0,
// so a layer without atoms also arrives here as an empty range.
BRange MakeRange(f64 lo, f64 hi) {
    BRange r;
    if (!gBfactorMinMaxPrefs) return r;
    r.lo = lo;
    if (hi > lo)
        r.scale = 1.0 / (hi - lo);
    else
        r.empty = true;
    return r;
}

// The largest stored B of slots [from, to) of a group; 0 when there are none.
f64 LargestB(const AtomRecord *atoms, u32 from, u32 to) {
    f64 m = 0;
    for (u32 a = from; atoms && a < to; ++a)
        m = std::max(m, static_cast<f64>(atoms[a].bfactor));
    return m;
}

// The surface gets a range of its own, taken from the atoms its vertices belong to, so with
// gBfactorMinMaxPrefs the same B can have another colour here than on the groups.
void ColorSurfaceByBfactor(LayerRecord &L) {
    if (!L.surfVertices || L.nbSurfaceVertices == 0) return;
    f64 lo = 10000, hi = 0;
    auto storedB = [&L](const SurfaceVertex &v) -> f64 {
        // A vertex whose group or atom number does not exist in the layer counts as a B of 0
        // instead of reading past the arrays.
        if (v.group >= L.nbGroups || v.atom >= L.groups[v.group]->atomCount || !L.atoms) return 0;
        return L.atoms[v.group][v.atom].bfactor;
    };
    for (u32 i = 0; i < L.nbSurfaceVertices; ++i) {
        const f64 b = storedB(L.surfVertices[i]);
        lo = std::min(lo, b);
        hi = std::max(hi, b);
    }
    const BRange range = MakeRange(lo, hi);
    for (u32 i = 0; i < L.nbSurfaceVertices; ++i)
        L.surfVertices[i].color = ValueRampIndex(range.Value(storedB(L.surfVertices[i])));
}

// Takes the range from all atoms of the layer first, then gives each group the colour of its
// largest backbone B and, for amino acids, of its largest side-chain B. The target kind decides
// which of the two is written and to which slot.
void BfactorLayer(i16 layer) {
    LayerRecord &L = PDB[layer];
    f64 lo = 10000, hi = 0;
    for (u32 g = 0; g < L.nbGroups; ++g)
        for (u32 a = 0; L.atoms && a < L.groups[g]->atomCount; ++a) {
            lo = std::min(lo, static_cast<f64>(L.atoms[g][a].bfactor));
            hi = std::max(hi, static_cast<f64>(L.atoms[g][a].bfactor));
        }
    const BRange range = MakeRange(lo, hi);
    const i16 kind = gControlPanelColorKind;
    bool surfaceDone = false;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord &G = *L.groups[g];
        const AtomRecord *atoms = L.atoms ? L.atoms[g] : nullptr;
        const u32 n = G.atomCount;
        const bool aa = IsAminoAcidKind(G.kind);
        // One past the last backbone slot. Amino acids use slots 0 to 2, other groups of kind 126
        // or lower with at least 12 atoms use slots 0 to 10, and anything else counts as backbone
        // as a whole.
        u32 backboneEnd = n;
        if (aa)
            backboneEnd = n <= 3 ? n : 3;
        else if (G.kind <= 126 && n >= 12)
            backboneEnd = 11;
        const u32 vb = ValueRampIndex(range.Value(LargestB(atoms, 0, backboneEnd)));
        // Groups that are no amino acid have no separate side-chain value, so they are finished
        // here and never reach the switch below.
        if (!aa) {
            if (kind == kTargetBackboneAndSide || kind == kTargetBackbone) {
                G.backboneColor = vb;
                G.sideColor = vb;
            } else {
                G.sideColor = G.backboneColor;
            }
            continue;
        }
        // Side chains start at slot 4. Glycine has no side-chain atoms there, so its value starts
        // right after the three backbone slots; a residue too short for either start gets 0 from
        // LargestB.
        const u32 sideFrom = G.kind == 'G' ? backboneEnd : 4;
        const u32 vs = ValueRampIndex(range.Value(LargestB(atoms, std::min(sideFrom, n), n)));
        switch (kind) {
        case kTargetBackbone:
            G.backboneColor = vb;
            break;
        case kTargetSideChain:
            G.sideColor = vs;
            break;
        case kTargetRibbon:
            G.ribbonColor = vs;
            break;
        case kTargetLabel:
            G.labelColor = vs;
            break;
        case kTargetSurface:
            // The surface belongs to the layer, not to a group, so the first amino acid colours it
            // and the flag keeps the others from doing it again.
            if (!surfaceDone) ColorSurfaceByBfactor(L);
            surfaceDone = true;
            break;
        default:
            G.backboneColor = vb;
            G.sideColor = vs;
            break;
        }
    }
}

// Selects both amino acids of every consecutive pair of one chain whose C to N distance
// exceeds 2 A (groups without the slots take no part).
void SelectBackboneGaps(i16 layer) {
    LayerRecord &L = PDB[layer];
    // The loop below only adds flags, so the selection has to be empty before it starts.
    SelectNone(layer, layer);
    for (u32 i = 1; i < L.nbGroups; ++i) {
        GroupRecord *P = L.groups[i - 1];
        GroupRecord *G = L.groups[i];
        if (!IsAminoAcidKind(P->kind) || !IsAminoAcidKind(G->kind) || P->chain != G->chain)
            continue;
        // The C atom is slot 2 of the first residue and the N atom slot 0 of the second; both must
        // exist before they are read.
        if (P->atomCount < 3 || G->atomCount < 1) continue;
        const f64 *c = P->coords()[2];
        const f64 *n = G->coords()[0];
        const f64 dx = c[0] - n[0], dy = c[1] - n[1], dz = c[2] - n[2];
        // Compares squares to avoid a square root: a normal bond of 1.33 A gives about 1.77 and
        // passes, a gap of 2.5 A gives 6.25 and selects both residues.
        if (dx * dx + dy * dy + dz * dz > 4.0) {
            P->flags |= kGroupSelected;
            G->flags |= kGroupSelected;
        }
    }
}

// Paints in layers, each over the one before: everything grey, bad angles yellow, bad prolines
// red, chain gaps last. The order decides which colour a residue with several problems keeps, so a
// bad proline beside a gap shows the gap colour. The selection is only a tool here and is restored
// at the end.
void BackboneProblems(i16 layer) {
    SaveSelection(layer);
    LayerRecord &L = PDB[layer];
    const u32 grey = Color2Index(gDeselectedColor);
    for (u32 g = 0; g < L.nbGroups; ++g)
        SetGroupColorByKind(*L.groups[g], gControlPanelColorKind, grey);
    selectBadAngles(layer, layer, 1, 1);
    // Glycines are taken out of the selection before the yellow is applied, so their angles alone
    // do not colour them.
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g]->kind == 'G') L.groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
    ColorSelected(layer, Color2Index(RGBColor{65535, 65535, 0}));
    selectBadAngles(layer, layer, 1, 1);
    // Keeps only the prolines, which the yellow pass has just painted, so that red replaces the
    // yellow on them.
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g]->kind != 'P') L.groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
    ColorSelected(layer, Color2Index(RGBColor{65535, 0, 0}));
    SelectBackboneGaps(layer);
    ColorSelected(layer, Color2Index(gSelectedColor));
    RestoreSelection(layer);
}

} // namespace

void ColorByBfactor(i16 fromLayer, i16 toLayer) {
    for (i32 l = fromLayer; l <= toLayer; ++l)
        if (LayerHasGroups(l)) BfactorLayer(static_cast<i16>(l));
    RedrawWindows();
}

// Reads only selected groups. When nothing is selected or no atoms are present, the maximum is 0
// and the mean is not a number, so a caller must test the mean before using it. Either result
// pointer may be null.
void GetBackboneBfactor(i16 layer, f64 *maxB, f64 *meanB) {
    f64 top = 0, sum = 0;
    long n = 0;
    if (LayerHasGroups(layer)) {
        LayerRecord &L = PDB[layer];
        for (u32 g = 0; g < L.nbGroups; ++g) {
            if (!(L.groups[g]->flags & kGroupSelected) || !L.atoms) continue;
            // Groups with fewer than four atoms contribute just the ones they have.
            const u32 count = std::min<u32>(4, L.groups[g]->atomCount);
            for (u32 a = 0; a < count; ++a) {
                const f64 b = L.atoms[g][a].bfactor / 100.0;
                top = std::max(top, b);
                sum += b;
                ++n;
            }
        }
    }
    if (maxB) *maxB = top;
    if (meanB) *meanB = n > 0 ? sum / static_cast<f64>(n) : std::numeric_limits<f64>::quiet_NaN();
}

void ColorByBackboneProblems(i16 fromLayer, i16 toLayer) {
    for (i32 l = fromLayer; l <= toLayer; ++l)
        if (LayerHasGroups(l)) BackboneProblems(static_cast<i16>(l));
    RedrawWindows();
}

void ColorByProteinProblem(i16 fromLayer, i16 toLayer) {
    // The helpers below take their target and colour from these two globals, so the user's
    // settings are kept here and put back after the last layer.
    const i16 keptKind = gControlPanelColorKind;
    const RGBColor keptSelected = gSelectedColor;
    for (i32 l = fromLayer; l <= toLayer; ++l) {
        if (!LayerHasGroups(l)) continue;
        const i16 layer = static_cast<i16>(l);
        gControlPanelColorKind = kTargetSideChain;
        DetectHbond(layer);
        SelectFacing(layer);
        SelectResiduesWastingHBondPower(layer, layer, 0);
        // The scratch flag carries the first combined result while the disulfide search and the
        // inversion reuse the selection; the second AndLayerFlag then joins it with the groups
        // outside disulfides.
        AndLayerFlag(layer, kGroupScratch, kGroupSelected, kGroupScratch);
        SelectSSbonds(layer, layer, 0);
        InverseSelection(layer, layer);
        AndLayerFlag(layer, kGroupSelected, kGroupSelected, kGroupScratch);
        gSelectedColor = RGBColor{65535, 32767, 0};
        ColorBySelection(layer, layer);
        if (SelectClashes(layer, 1, 1, 0) != 0)
            ShowMessage("Not enough memory to store all clashes, but all groups with clashes will "
                        "still be selected",
                        0);
        // Switching the target to the backbone keeps the grey and the problem colours that follow
        // from overwriting the side-chain colours just set.
        gControlPanelColorKind = kTargetBackbone;
        // BackboneProblems restores the selection it finds, so the clashing residues selected
        // above are still selected afterwards.
        BackboneProblems(layer);
    }
    gSelectedColor = keptSelected;
    gControlPanelColorKind = keptKind;
    RedrawWindows();
}

} // namespace ormex
