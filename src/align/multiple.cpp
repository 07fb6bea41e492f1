// Multiple alignment out of pairwise steps: the star alignment, the alignment of two groups
// of layers and the alignment with a follower.
#include "align/multiple.h"

#include <algorithm>
#include <vector>

#include "align/align_window.h"
#include "align/columns.h"
#include "align/columns_edit.h"
#include "align/pairwise.h"
#include "align/sim.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "model/layers.h"
#include "model/records.h"

namespace ormex {

namespace {

// One pairwise step of the star alignment: m aligned onto the centre as a raw sequence (so
// that it takes the centre's columns and is not moved in space).
void PairwiseStep(i16 centre, i16 m) {
    PDB[m].flags |= kLayerRawSequence;
    u16 blocks = 0;
    AlignSeq(centre, m, -1, &blocks);
    updateAlignScrollbar();
    gRedrawControlWhichLayer = m;
    gRedrawControlWhichGroup = 0xFFFF;
    gMustRedrawWindow |= kRedrawControlList | kRedrawRamachandran | kRedrawLayersInfo;
    PDB[m].flags &= ~static_cast<u32>(kLayerRawSequence);
}

// The identical residues of m and the centre inside the aligned blocks (the centre's
// selected placed groups).
i32 IdentityScore(i16 m, i16 centre) {
    const LayerRecord &C = PDB[centre], &M = PDB[m];
    i32 score = 0;
    u32 cursor = 0;
    for (u32 g = 0; g < C.nbGroups; ++g) {
        const GroupRecord *G = C.groups[g];
        if (!IsPlacedGroup(G) || !(G->flags & kGroupSelected)) continue;
        while (cursor < M.nbGroups &&
               (!IsPlacedGroup(M.groups[cursor]) || M.groups[cursor]->alignColumn < G->alignColumn))
            ++cursor;
        if (cursor >= M.nbGroups) break;
        if (M.groups[cursor]->alignColumn == G->alignColumn && M.groups[cursor]->kind == G->kind)
            ++score;
    }
    return score;
}

// Every layer back to its own order, with no aligned count. Only amino acids take columns
// (a hetero group or water has none anywhere in the alignment).
void ColumnReset() {
    for (i16 l = 0; LayerInStack(l); ++l) {
        ResetAlignPos(l);
        for (u32 g = 0; g < PDB[l].nbGroups; ++g)
            PDB[l].groups[g]->alignCounter = 0;
    }
}

// Selects in every layer the groups before its first and after its last aligned residue.
void SelectUnalignedEnds() {
    for (i16 l = 0; LayerInStack(l); ++l) {
        LayerRecord &L = PDB[l];
        for (u32 g = 0; g < L.nbGroups; ++g)
            L.groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
        for (u32 g = 0; g < L.nbGroups && L.groups[g]->alignCounter == 0; ++g)
            L.groups[g]->flags |= kGroupSelected;
        if (L.nbGroups > 1)
            for (u32 g = L.nbGroups - 1u; g >= 1 && L.groups[g]->alignCounter == 0; --g)
                L.groups[g]->flags |= kGroupSelected;
    }
}

constexpr i64 kStarPassStopped = -1;

// One pass of the star alignment around the centre; answers the number of residues the
// placement put inside aligned blocks, or kStarPassStopped when a pairwise alignment was
// stopped (Esc, a quit signal): the pass ends there.
i64 StarPass(i16 centre) {
    std::vector<i32> score(static_cast<size_t>(nbLayer + 1), 0);
    for (i16 l = 0; LayerInStack(l); ++l)
        PDB[l].flags &= ~static_cast<u32>(kLayerRawSequence);
    for (i16 m = 0; LayerInStack(m); ++m) {
        if (m == centre || !PDB[m].groups) continue;
        PairwiseStep(centre, m);
        if (AlignSeqStopped()) return kStarPassStopped;
        score[m] = IdentityScore(m, centre);
    }
    ColumnReset();
    i64 total = 0;
    for (;;) {
        i16 best = -1;
        for (i16 m = 0; LayerInStack(m); ++m)
            if (m != centre && score[m] > 0 && (best < 0 || score[m] > score[best])) best = m;
        if (best < 0) break;
        PairwiseStep(centre, best);
        if (AlignSeqStopped()) return kStarPassStopped;
        for (i16 l : {best, centre}) {
            LayerRecord &L = PDB[l];
            for (u32 g = 0; g < L.nbGroups; ++g)
                if (L.groups[g]->flags & kGroupSelected) {
                    ++L.groups[g]->alignCounter;
                    ++total;
                }
        }
        score[best] = 0;
    }
    SelectUnalignedEnds();
    return total;
}

// The columns of every group of every layer.
using SavedColumns = std::vector<std::vector<u16>>;
SavedColumns SaveColumns() {
    SavedColumns s(static_cast<size_t>(nbLayer + 1));
    for (i16 l = 0; LayerInStack(l); ++l)
        for (u32 g = 0; g < PDB[l].nbGroups; ++g)
            s[l].push_back(PDB[l].groups[g]->alignColumn);
    return s;
}

// Every placed amino acid of the layer at or right of `from` moves right by delta; the
// layer's length grows by delta.
void OpenColumns(i16 layer, i32 from, u32 delta) {
    LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        if (IsPlacedGroup(G) && G->alignColumn >= from)
            G->alignColumn = static_cast<u16>(G->alignColumn + delta);
    }
    L.alignLength = static_cast<u16>(L.alignLength + delta);
}

// The unplaced groups of the layer that had a column take one from a placed neighbour that
// had one too, keeping their former spacing: forward, then backward.
void FillFromNeighbours(i16 layer, const std::vector<u16> &saved) {
    LayerRecord &L = PDB[layer];
    const u32 n = L.nbGroups;
    auto placed = [&](u32 g) { return L.groups[g]->alignColumn != kNoColumn; };
    for (u32 g = 1; g < n; ++g)
        if (!placed(g) && saved[g] != kNoColumn && placed(g - 1) && saved[g - 1] != kNoColumn)
            L.groups[g]->alignColumn =
                static_cast<u16>(L.groups[g - 1]->alignColumn + (saved[g] - saved[g - 1]));
    for (u32 g = n - 1; n > 1 && g-- > 0;)
        if (!placed(g) && saved[g] != kNoColumn && placed(g + 1) && saved[g + 1] != kNoColumn) {
            const i32 c = L.groups[g + 1]->alignColumn - (saved[g + 1] - saved[g]);
            if (c >= 0) L.groups[g]->alignColumn = static_cast<u16>(c);
        }
}

void LengthFromLastPlaced(i16 layer) {
    LayerRecord &L = PDB[layer];
    for (u32 g = L.nbGroups; g-- > 0;)
        if (IsPlacedGroup(L.groups[g])) {
            L.alignLength = static_cast<u16>(L.groups[g]->alignColumn + 1u);
            return;
        }
}

} // namespace

void DoAlignAllRawSeq(u8 trim) {
    if (nbLayer < 0) return;
    // Each pass aligns every layer with its centre twice (scoring, then placement), and a
    // centre that loses the comparison is passed around again: the engine runs once per
    // pair of sequences, the later alignments of the pair are the first one's.
    const SimMemo memo;
    i16 l1 = -1, l2 = -1;
    for (i16 l = 0; LayerInStack(l); ++l) {
        if (l1 < 0 || PDB[l].nbGroups > PDB[l1].nbGroups) {
            l2 = l1;
            l1 = l;
        } else if (l2 < 0 || PDB[l].nbGroups > PDB[l2].nbGroups) {
            l2 = l;
        }
    }
    if (l2 < 0) l2 = l1;
    // A stopped alignment puts every layer's columns back as they were.
    const SavedColumns before = SaveColumns();
    std::vector<u16> lengths;
    for (i16 l = 0; LayerInStack(l); ++l)
        lengths.push_back(PDB[l].alignLength);
    const auto stopped = [&before, &lengths] {
        for (i16 l = 0; LayerInStack(l); ++l) {
            for (u32 g = 0; g < PDB[l].nbGroups; ++g)
                PDB[l].groups[g]->alignColumn = before[l][g];
            PDB[l].alignLength = lengths[static_cast<size_t>(l)];
        }
        updateAlignScrollbar();
        gMustRedrawWindow |= kRedrawAlignment;
    };
    const i64 aroundSecond = StarPass(l2);
    const i64 aroundLongest = aroundSecond == kStarPassStopped ? kStarPassStopped : StarPass(l1);
    if (aroundLongest == kStarPassStopped) return stopped();
    if (aroundSecond > aroundLongest) {
        ColumnReset();
        ShowMessage(
            "Warning: longest sequence may be flawed, realigning using second to longest seq", 0);
        if (StarPass(l2) == kStarPassStopped) return stopped();
    }
    if (trim)
        for (i16 l = 0; LayerInStack(l); ++l)
            DoRemoveGroups(l);
    updateAlignScrollbar();
    gMustRedrawWindow |= kRedrawAlignment;
}

void DoAlignSelectedSequences(i16 first, i16 second) {
    if (!LayerHasGroups(first) || !LayerHasGroups(second) || first == second) return;
    const SavedColumns saved = SaveColumns();
    std::vector<bool> moving(static_cast<size_t>(nbLayer + 1), false);
    for (i16 l = 0; LayerInStack(l); ++l)
        moving[l] = l == second || (PDB[l].flags & kLayerMarked);
    u16 blocks = 0;
    AlignSeq(first, second, -1, &blocks);
    UpdateAlign4Seq2Model(static_cast<u16>(first), static_cast<u16>(second), 0);
    const LayerRecord &S = PDB[second];
    const std::vector<u16> &sSaved = saved[second];
    // Room on the left for the following layers that started before `second`.
    i32 room = 0;
    for (i16 l = 0; LayerInStack(l); ++l) {
        if (moving[l] || PDB[l].nbGroups == 0 || saved[l][0] == kNoColumn || sSaved.empty() ||
            sSaved[0] == kNoColumn)
            continue;
        room = std::max(room, static_cast<i32>(sSaved[0]) - static_cast<i32>(saved[l][0]));
    }
    if (room > 0)
        for (i16 l = 0; LayerInStack(l); ++l)
            if (moving[l]) OpenColumns(l, 0, static_cast<u32>(room));
    // Room inside: where `second` came closer together than it was, every moving layer opens
    // the difference.
    for (u32 k = 1; k < S.nbGroups; ++k) {
        const GroupRecord *a = S.groups[k - 1], *b = S.groups[k];
        if (!IsPlacedGroup(a) || !IsPlacedGroup(b) || sSaved[k - 1] == kNoColumn ||
            sSaved[k] == kNoColumn)
            continue;
        const i32 now = b->alignColumn - a->alignColumn;
        const i32 before = static_cast<i32>(sSaved[k]) - static_cast<i32>(sSaved[k - 1]);
        if (now < before) {
            const i32 at = b->alignColumn;
            for (i16 l = 0; LayerInStack(l); ++l)
                if (moving[l]) OpenColumns(l, at, static_cast<u32>(before - now));
        }
    }
    // The following layers take second's new columns.
    std::vector<u16> columnOfSaved;
    for (u32 k = 0; k < S.nbGroups; ++k) {
        if (sSaved[k] == kNoColumn || !IsPlacedGroup(S.groups[k])) continue;
        if (columnOfSaved.size() <= sSaved[k]) columnOfSaved.resize(sSaved[k] + 1u, kNoColumn);
        columnOfSaved[sSaved[k]] = S.groups[k]->alignColumn;
    }
    for (i16 l = 0; LayerInStack(l); ++l) {
        if (moving[l]) continue;
        LayerRecord &F = PDB[l];
        for (u32 g = 0; g < F.nbGroups; ++g) {
            const u16 s = saved[l][g];
            F.groups[g]->alignColumn =
                (s != kNoColumn && s < columnOfSaved.size() && IsAlignedGroup(F.groups[g]))
                    ? columnOfSaved[s]
                    : kNoColumn;
        }
        FillFromNeighbours(l, saved[l]);
    }
    for (i16 l = 0; LayerInStack(l); ++l)
        LengthFromLastPlaced(l);
    updateAlignScrollbar();
    gMustRedrawWindow |= kRedrawAlignment;
}

void DoGroupAlign(i16 follower, i16 ref, i16 mob) {
    if (!LayerHasGroups(follower) || !LayerHasGroups(ref) || !LayerHasGroups(mob) ||
        follower == mob || follower == ref || ref == mob)
        return;
    const SavedColumns before = SaveColumns();
    const std::vector<u16> &mobSaved = before[mob];
    u16 blocks = 0;
    AlignSeq(ref, mob, -1, &blocks);
    const LayerRecord &M = PDB[mob];
    std::vector<u16> columnOfSaved;
    for (u32 k = 0; k < M.nbGroups; ++k) {
        if (mobSaved[k] == kNoColumn) continue;
        if (columnOfSaved.size() <= mobSaved[k]) columnOfSaved.resize(mobSaved[k] + 1u, kNoColumn);
        columnOfSaved[mobSaved[k]] = M.groups[k]->alignColumn;
    }
    LayerRecord &F = PDB[follower];
    const std::vector<u16> &fSaved = before[follower];
    i32 firstPlaced = -1;
    for (u32 g = 0; g < F.nbGroups; ++g) {
        const u16 s = fSaved[g];
        F.groups[g]->alignColumn =
            (s != kNoColumn && s < columnOfSaved.size() && IsAlignedGroup(F.groups[g]))
                ? columnOfSaved[s]
                : kNoColumn;
        if (firstPlaced < 0 && F.groups[g]->alignColumn != kNoColumn)
            firstPlaced = static_cast<i32>(g);
    }
    if (firstPlaced > 0 && ShiftAllRight(static_cast<u16>(firstPlaced), 0, kShiftAllLayers) != 0)
        return;
    FillFromNeighbours(follower, fSaved);
    // Two follower residues that came to share a column, or to cross: the follower's rest
    // moves right and every other layer opens room for it.
    i32 previous = -1;
    for (u32 g = 0; g < F.nbGroups; ++g) {
        GroupRecord *G = F.groups[g];
        if (!IsPlacedGroup(G)) continue;
        if (previous >= 0) {
            const i32 d = G->alignColumn - previous;
            if (d < 1) {
                const u32 open = static_cast<u32>(1 - d);
                const i32 at = G->alignColumn;
                for (i16 l = 0; LayerInStack(l); ++l)
                    if (l != follower) OpenColumns(l, at, open);
                for (u32 k = g; k < F.nbGroups; ++k)
                    if (IsPlacedGroup(F.groups[k]))
                        F.groups[k]->alignColumn =
                            static_cast<u16>(F.groups[k]->alignColumn + open);
                F.alignLength = static_cast<u16>(F.alignLength + open);
            }
        }
        previous = G->alignColumn;
    }
    LengthFromLastPlaced(follower);
    updateAlignScrollbar();
    gMustRedrawWindow |= kRedrawAlignment;
}

} // namespace ormex
