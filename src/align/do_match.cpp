// DoMatch: the fit of one layer onto another on their selected groups.
#include <cstdlib>
#include <vector>

#include "align/match.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "model/records.h"
#include "model/selection.h"
#include "model/transform.h"
#include "platform/platform.h"

namespace ormex {

namespace {

// Keeps the records and the slot rather than the positions: the coordinates are read only after
// the moving layer has been put back, so pairs built before that stay usable.
struct AtomPair {
    const GroupRecord *ref;
    const GroupRecord *mob;
    u16 slot;
};

void AddSlot(std::vector<AtomPair> &pairs, const GroupRecord *r, const GroupRecord *m, u32 slot) {
    // A slot either group lacks, or an unknown position, is left out.
    if (slot >= r->atomCount || slot >= m->atomCount) return;
    if (IsUndefinedCoord(r->coords()[slot]) || IsUndefinedCoord(m->coords()[slot])) return;
    pairs.push_back({r, m, static_cast<u16>(slot)});
}

} // namespace

// Pairs the selected groups of the two layers by their order alone, then moves mob onto ref.
// Answers 0 only when the fit was made and applied; mob's moveMatrix and kLayerMoved then describe
// the move, so that the next fit can undo it.
u16 DoMatch(i16 ref, i16 mob) {
    if (!LayerHasGroups(ref) || !LayerHasGroups(mob)) return 1;
    LayerRecord &R = PDB[ref];
    LayerRecord &M = PDB[mob];
    u32 countR = 0, countM = 0, heteroR = 0, heteroM = 0;
    for (u32 g = 0; g < R.nbGroups; ++g)
        if (R.groups[g]->flags & kGroupSelected) {
            ++countR;
            if (R.groups[g]->kind == kKindHetero) ++heteroR;
        }
    for (u32 g = 0; g < M.nbGroups; ++g)
        if (M.groups[g]->flags & kGroupSelected) {
            ++countM;
            if (M.groups[g]->kind == kKindHetero) ++heteroM;
        }
    if (countR == 0 || countM == 0) {
        ShowMessage("No groups selected. To select groups, use the Control Panel.", 0);
        return 1;
    }
    if (countR != countM) {
        ShowMessage("\"Auto Fit\" impossible because there is not the same number of selected "
                    "groups in each concerned layer",
                    0);
        return 1;
    }
    // The counts are equal at this point, so both layers have exactly one selected group. FitHet
    // takes over, and the answer is still 1: a caller must not read it as a fit made here.
    if (countR == 1 && heteroR == 1 && heteroM == 1) {
        FitHet(ref, static_cast<u16>(mob));
        return 1;
    }
    // The atom pairs of the fit, in group order.
    std::vector<AtomPair> pairs;
    const i16 method = gRMS_method;
    // Both selections are walked in step: with 4, 5, 9 selected in ref and 10, 12, 13 in mob, the
    // pairs are 4-10, 5-12 and 9-13.
    for (u16 gr = GetFirstSelectedFromLayer(ref, 0), gm = GetFirstSelectedFromLayer(mob, 0);
         gr != kNone16 && gm != kNone16;
         gr = GetFirstSelectedFromLayer(ref, static_cast<u16>(gr + 1)),
             gm = GetFirstSelectedFromLayer(mob, static_cast<u16>(gm + 1))) {
        const GroupRecord *r = R.groups[gr];
        const GroupRecord *m = M.groups[gm];
        switch (method) {
        case 1: {
            // Slots 0 to 2 at most; AddSlot drops those that only the reference group has.
            const u32 n = r->atomCount < 3 ? r->atomCount : 3;
            for (u32 s = 0; s < n; ++s)
                AddSlot(pairs, r, m, s);
            break;
        }
        case 2:
        case 3:
            // Atoms are paired by slot index, so unequal groups would have atoms without a
            // partner. The refusal comes before the moving layer is touched.
            if (r->atomCount != m->atomCount) {
                ShowMessageCode(
                    method == 2
                        ? "Source structure does not have the same number of sidechain atoms than "
                          "dest"
                        : "Source structure does not have the same number of atoms than dest",
                    static_cast<i32>(gr), 0);
                return 1;
            }
            // Method 2 begins at slot 4, so a group of four or fewer atoms adds no pair.
            for (u32 s = method == 2 ? 4 : 0; s < r->atomCount; ++s)
                AddSlot(pairs, r, m, s);
            break;
        default: // 0, and any value the atom set does not define: the alpha carbons
            AddSlot(pairs, r, m, 1);
            break;
        }
    }
    // Counted in pairs, not groups: atoms with unknown positions have been dropped by now, so even
    // three selected groups may fall short.
    if (pairs.size() < 3) {
        ShowMessage("I need at least 3 atoms to fit a molecule", 0);
        return 1;
    }
    // A new fit starts from the loaded coordinates.
    if (M.flags & kLayerMoved) {
        // Mode 2 takes the stored move back, mode 0 below applies one. Matrix and flag are reset
        // with it, so a return for lack of memory leaves the layer consistently unmoved.
        MatrixTransformLayer(mob, &M.moveMatrix, 2);
        M.flags &= ~static_cast<u32>(kLayerMoved);
        LoadIndentityMatrix53(M.moveMatrix);
    }
    const u32 n = static_cast<u32>(pairs.size());
    auto *refPoints = static_cast<f64 *>(std::malloc(3 * sizeof(f64) * n));
    auto *mobPoints = static_cast<f64 *>(std::malloc(3 * sizeof(f64) * n));
    if (!refPoints || !mobPoints) {
        std::free(refPoints);
        std::free(mobPoints);
        ShowMessageCode(
            "Not enough memory to allocate requested buffers. Try again with less atoms",
            static_cast<i32>(n), 0);
        return 1;
    }
    // Point i takes elements 3 * i to 3 * i + 2 in both arrays, and the same i is the same pair in
    // each. This has to follow the undo above, or the new matrix would start from the old move.
    for (u32 i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            refPoints[3 * i + k] = pairs[i].ref->coords()[pairs[i].slot][k];
            mobPoints[3 * i + k] = pairs[i].mob->coords()[pairs[i].slot][k];
        }
    SetCursorShape(kWatchCursor);
    match(refPoints, mobPoints, n, &M.moveMatrix);
    M.flags |= kLayerMoved;
    gMustRedrawWindow |= kRedrawMenus;
    MatrixTransformLayer(mob, &M.moveMatrix, 0);
    SetCursorShape(kArrowCursor);
    std::free(refPoints);
    std::free(mobPoints);
    return 0;
}

} // namespace ormex
