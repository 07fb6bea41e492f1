// Resetting, checking and completing the alignment columns of a layer; the raw-sequence
// layer; selection by amino-acid ordinal.
#include "align/columns.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "align/columns_edit.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "model/layers.h"
#include "model/selection.h"

namespace ormex {

bool gColumnShiftsOneByOne = false;

namespace {

// Groups 0 .. n-1 of a layer whose column is placed, as indices.
i32 FirstPlaced(const LayerRecord &L) {
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g]->alignColumn != kNoColumn) return static_cast<i32>(g);
    return -1;
}

i32 NextPlaced(const LayerRecord &L, u32 from) {
    for (u32 g = from; g < L.nbGroups; ++g)
        if (L.groups[g]->alignColumn != kNoColumn) return static_cast<i32>(g);
    return -1;
}

// Calls fn(i, j) for every run i .. j-1 of unplaced groups after the first placed group f
// that has a placed group j after it, in group order; stops (answer false) when fn does.
template <class Fn> bool ForEachInnerRun(const LayerRecord &L, i32 f, Fn fn) {
    for (i32 i = f + 1; i < static_cast<i32>(L.nbGroups);) {
        if (L.groups[i]->alignColumn != kNoColumn) {
            ++i;
            continue;
        }
        const i32 j = NextPlaced(L, static_cast<u32>(i));
        if (j < 0) break;
        if (!fn(i, j)) return false;
        i = j + 1;
    }
    return true;
}

} // namespace

i16 FindRawSequenceLayer() {
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
        if (PDB[l].flags & kLayerRawSequence) return l;
    return -1;
}

void ResetAlignPos(i16 layer) {
    if (layer < 0 || layer >= kMaxLayers) return;
    LayerRecord &L = PDB[layer];
    u16 column = 0;
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        if (IsAlignedGroup(G))
            G->alignColumn = column++;
        else if (G)
            G->alignColumn = kNoColumn;
    }
    L.alignLength = L.groups ? L.nbGroups : 0;
}

u32 CHECK(i16 layer) {
    if (!LayerHasGroups(layer)) return 0;
    const LayerRecord &L = PDB[layer];
    i32 previous = -1;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (G->alignColumn == kNoColumn) continue;
        if (IsAlignedGroup(G) && static_cast<i32>(G->alignColumn) <= previous) {
            ResetAlignPos(layer);
            return 1;
        }
        previous = G->alignColumn;
    }
    return 0;
}

void AssignPos2RemainingAA(i16 layer) {
    if (!LayerHasGroups(layer)) return;
    LayerRecord &L = PDB[layer];
    const i32 f = FirstPlaced(L);
    if (f < 0) return;
    GroupRecord **G = L.groups;
    // Room in front of the first placed group.
    u32 c = G[f]->alignColumn;
    if (c < static_cast<u32>(f) && ShiftAllRight(static_cast<u16>(f - c), 0, kShiftAllLayers) != 0)
        return;
    // Room in every inner run of unplaced groups: opened in the middle of the existing gap.
    // A shift moves the columns from the middle of its gap on; where every later run lies
    // above that middle (placed columns increasing, as CHECK keeps them), the room of the
    // later runs is the same before and after it, so the shifts are gathered first and made
    // in one pass over the layers. Otherwise they are made one by one, each run reading the
    // columns the shifts before it moved.
    std::vector<ColumnShift> shifts;
    const bool together = !gColumnShiftsOneByOne && ForEachInnerRun(L, f, [&](i32 i, i32 j) {
        const i32 p = G[i - 1]->alignColumn, q = G[j]->alignColumn;
        if (!IsAlignedGroup(G[i - 1]) || !IsAlignedGroup(G[j]) || q <= p ||
            (!shifts.empty() && p < shifts.back().fromColumn))
            return false;
        const i32 room = q - p - 1, need = j - i;
        if (need > room) shifts.push_back({q - room / 2, static_cast<u16>(need - room)});
        return true;
    });
    const bool roomMade =
        together ? ShiftAllRightInTurn(shifts) == 0 : ForEachInnerRun(L, f, [G](i32 i, i32 j) {
            const i32 p = G[i - 1]->alignColumn, q = G[j]->alignColumn;
            const i32 room = q - p - 1, need = j - i;
            return need <= room ||
                   ShiftAllRight(static_cast<u16>(need - room), q - room / 2, kShiftAllLayers) == 0;
        });
    if (!roomMade) return;
    // Leading groups.
    c = G[f]->alignColumn;
    for (i32 g = f - 1; g >= 0; --g)
        G[g]->alignColumn = static_cast<u16>(c - static_cast<u32>(f - g));
    // Inner runs, filled from both ends so that the free columns stay in the middle.
    ForEachInnerRun(L, f, [G](i32 i, i32 j) {
        i32 left = i, right = j - 1;
        i32 nextLeft = G[i - 1]->alignColumn + 1, nextRight = G[j]->alignColumn - 1;
        while (left <= right) {
            G[left++]->alignColumn = static_cast<u16>(nextLeft);
            if (left <= right && nextRight > nextLeft)
                G[right--]->alignColumn = static_cast<u16>(nextRight--);
            ++nextLeft;
        }
        return true;
    });
    // Trailing groups after the last placed one.
    i32 last = -1;
    for (i32 g = static_cast<i32>(L.nbGroups) - 1; g >= 0; --g)
        if (G[g]->alignColumn != kNoColumn) {
            last = g;
            break;
        }
    u32 column = G[last]->alignColumn;
    const u32 trailing = L.nbGroups - 1 - static_cast<u32>(last);
    if (column + trailing > kMaxColumn) {
        ShowMessage("The alignment cannot grow beyond 65535 columns: the last residues of this "
                    "layer were left out of it.",
                    0);
    } else {
        for (u32 g = static_cast<u32>(last) + 1; g < L.nbGroups; ++g)
            G[g]->alignColumn = static_cast<u16>(++column);
    }
    // Groups that are not amino acids keep no column (the columns they took stay empty).
    i32 lastColumn = -1;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        if (!IsAlignedGroup(G[g])) G[g]->alignColumn = kNoColumn;
        if (G[g]->alignColumn != kNoColumn) lastColumn = G[g]->alignColumn;
    }
    if (lastColumn >= 0) L.alignLength = static_cast<u16>(lastColumn + 1);
}

void UpdateAlign4Seq2Model(u16 ref, u16 mob, u16 firstGroup) {
    const i16 r = static_cast<i16>(ref), m = static_cast<i16>(mob);
    if (!LayerHasGroups(r) || !LayerHasGroups(m)) return;
    LayerRecord &R = PDB[r];
    LayerRecord &M = PDB[m];
    for (u32 g = firstGroup; g < M.nbGroups; ++g)
        M.groups[g]->alignColumn = kNoColumn;
    // The k-th selected group of mob takes the column of the k-th selected group of ref.
    for (u16 gr = GetFirstSelectedFromLayer(r, 0), gm = GetFirstSelectedFromLayer(m, 0);
         gr != kNone16 && gm != kNone16;
         gr = GetFirstSelectedFromLayer(r, static_cast<u16>(gr + 1)),
             gm = GetFirstSelectedFromLayer(m, static_cast<u16>(gm + 1)))
        M.groups[gm]->alignColumn = R.groups[gr]->alignColumn;
    AssignPos2RemainingAA(m);
    gMustRedrawWindow |= kRedrawAlignment;
}

void DoMoveStructToRaw(i16 layer) {
    if (FindRawSequenceLayer() >= 0) {
        ShowMessage("Sorry, you already have one raw sequence", 0);
        return;
    }
    if (!LayerHasGroups(layer)) return;
    LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        const bool oxt = std::strncmp(G->name, "OXT", 3) == 0;
        if (oxt || G->kind == kKindHetero)
            G->flags |= kGroupSelected;
        else
            G->flags &= ~static_cast<u32>(kGroupSelected);
    }
    DoRemoveGroups(layer);
    L.flags |= kLayerRawSequence;
}

u32 SelectFromToAA(i16 layer, u16 from, u16 to, u8 toggle, u8 exclusive) {
    if (!LayerHasGroups(layer) || PDB[layer].nbGroups == 0) return 1;
    if (from > to) std::swap(from, to);
    LayerRecord &L = PDB[layer];
    u32 ordinal = 0;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        const bool aa = IsAminoAcidKind(G->kind);
        if (aa) ++ordinal;
        const bool inRange = aa && ordinal >= from && ordinal <= to;
        if (inRange) {
            if (toggle && (G->flags & kGroupSelected)) {
                DeselectFromToAA(layer, from, to);
                return 0;
            }
            G->flags |= kGroupSelected;
        } else if (exclusive) {
            G->flags &= ~static_cast<u32>(kGroupSelected);
        }
    }
    return 1;
}

void DeselectFromToAA(i16 layer, u16 from, u16 to) {
    if (!LayerHasGroups(layer)) return;
    if (from > to) std::swap(from, to);
    LayerRecord &L = PDB[layer];
    u32 ordinal = 0;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        if (!IsAminoAcidKind(G->kind)) continue;
        ++ordinal;
        if (ordinal >= from && ordinal <= to) G->flags &= ~static_cast<u32>(kGroupSelected);
    }
}

} // namespace ormex
