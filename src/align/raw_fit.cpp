// Fitting the raw sequence onto the template: the sequence alignment and the three repairs
// that make every target gap one the model can close.
#include "align/raw_fit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "align/align_window.h"
#include "align/columns.h"
#include "align/msf.h"
#include "align/pairwise.h"
#include "align/threading.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "model/codons.h"
#include "model/layers.h"
#include "model/records.h"
#include "model/selection.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// A squared distance that loses every comparison (a missing residue or atom).
constexpr f64 kFar = 1e30;

// The squared ligation distance from the C (slot 2) of a to the N (slot 0) of b.
f64 LigationDistance2(const GroupRecord *a, const GroupRecord *b) {
    if (!a || !b || a->atomCount < 3 || b->atomCount < 1) return kFar;
    const f64 *c = a->coords()[2];
    const f64 *n = b->coords()[0];
    if (IsUndefinedCoord(c) || IsUndefinedCoord(n)) return kFar;
    f64 d = 0;
    for (int k = 0; k < 3; ++k)
        d += (c[k] - n[k]) * (c[k] - n[k]);
    return d;
}

// The column of group g of the layer, -1 when the group is not a placed amino acid.
i32 Col(i16 layer, i32 g) {
    const LayerRecord &L = PDB[layer];
    if (g < 0 || g >= L.nbGroups) return -1;
    const GroupRecord *G = L.groups[g];
    return IsPlacedGroup(G) ? G->alignColumn : -1;
}

// The layer's groups by column (-1: none), for layers whose columns a pass does not move.
std::vector<i32> GroupsByColumn(i16 layer) {
    std::vector<i32> at;
    const LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!IsPlacedGroup(G)) continue;
        if (G->alignColumn >= at.size()) at.resize(G->alignColumn + 1u, -1);
        at[G->alignColumn] = static_cast<i32>(g);
    }
    return at;
}

i32 At(const std::vector<i32> &byColumn, i32 column) {
    return column >= 0 && column < static_cast<i32>(byColumn.size()) ? byColumn[column] : -1;
}

const GroupRecord *GroupOf(i16 layer, i32 g) {
    const LayerRecord &L = PDB[layer];
    return g >= 0 && g < L.nbGroups ? L.groups[g] : nullptr;
}

bool HasResidueAt(i16 layer, i32 column) {
    const LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (IsPlacedGroup(G) && G->alignColumn == column) return true;
        if (IsPlacedGroup(G) && G->alignColumn > column) return false;
    }
    return false;
}

bool IsRawLayer(i16 l, i16 raw) {
    return l == raw || (PDB[l].flags & kLayerRawSequence);
}

// Every placed amino acid of the layer at or right of `from` moves one column left.
void CloseColumn(i16 layer, i32 from) {
    LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        if (IsPlacedGroup(G) && G->alignColumn >= from) --G->alignColumn;
    }
}

bool SameChain(i16 layer, i32 a, i32 b) {
    return PDB[layer].groups[a]->chain == PDB[layer].groups[b]->chain;
}

// Moves the island first..last of raw to the side its template joins favour. p and q are
// the columns of the target residues left and right of it.
void MoveIsland(const std::vector<i32> &tmpl, i16 ref, i16 raw, i32 first, i32 last, i32 p, i32 q) {
    const i32 R = At(tmpl, q - 1), L = At(tmpl, p + 1);
    if (R < 0 && L < 0) return;
    bool left;
    if (R < 0)
        left = true;
    else if (L < 0)
        left = false;
    else {
        // Against the right neighbour the left one joins the island across L-1 .. R;
        // against the left neighbour the island joins the right one across L .. R+1.
        const f64 d1 = LigationDistance2(GroupOf(ref, L - 1), GroupOf(ref, R));
        const f64 d2 = LigationDistance2(GroupOf(ref, L), GroupOf(ref, R + 1));
        left = d2 < d1;
    }
    LayerRecord &T = PDB[raw];
    const i32 shift = left ? (p + 1) - Col(raw, first) : (q - 1) - Col(raw, last);
    for (i32 g = first; g <= last; ++g)
        T.groups[g]->alignColumn = static_cast<u16>(T.groups[g]->alignColumn + shift);
}

bool Placed(i16 layer, std::initializer_list<i32> groups) {
    for (i32 g : groups)
        if (Col(layer, g) < 0) return false;
    return true;
}

// The number of codon positions in which the codons of two groups differ.
u32 CodonMismatch(const GroupRecord *a, const GroupRecord *b) {
    if (a->codon >= kNbCodons || b->codon >= kNbCodons) return 3;
    const char *x = codonTable[a->codon].codon, *y = codonTable[b->codon].codon;
    u32 n = 0;
    for (int k = 0; k < 3; ++k)
        n += x[k] != y[k];
    return n;
}

// The index of the layer's placed amino acid at the column, -1 when none.
i32 GroupAt(i16 layer, i32 column) {
    const LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (IsPlacedGroup(G) && G->alignColumn == column) return static_cast<i32>(g);
    }
    return -1;
}

// The first column k in 0 .. first + window whose methionines number at least `needed`,
// after the selection of every layer was cleared; -1 when none.
i32 FirstConservedMetColumn(i32 needed, u32 window) {
    i32 first = kNoColumn;
    for (i16 l = 0; LayerInStack(l); ++l)
        if (PDB[l].nbGroups && PDB[l].groups[0]->alignColumn < first)
            first = PDB[l].groups[0]->alignColumn;
    if (nbLayer >= 0) SelectNone(0, nbLayer);
    const i64 end = static_cast<i64>(first) + window;
    for (i64 k = 0; k <= end && k <= static_cast<i64>(kMaxColumn); ++k) {
        i32 count = 0;
        for (i16 l = 0; LayerInStack(l); ++l) {
            const LayerRecord &L = PDB[l];
            for (u32 g = 0; g < L.nbGroups; ++g)
                if (L.groups[g]->alignColumn == k && L.groups[g]->kind == 'M') ++count;
        }
        if (count >= needed) return static_cast<i32>(k);
    }
    return -1;
}

void SelectLeftOf(i32 column) {
    for (i16 l = 0; LayerInStack(l); ++l) {
        LayerRecord &L = PDB[l];
        for (u32 g = 0; g < L.nbGroups; ++g)
            if (L.groups[g]->alignColumn < column) L.groups[g]->flags |= kGroupSelected;
    }
}

void PointPanelAt(i16 layer) {
    updateAlignScrollbar();
    gRedrawControlWhichLayer = layer;
    gRedrawControlWhichGroup = 0xFFFF;
    gMustRedrawWindow |= kRedrawControlList | kRedrawRamachandran | kRedrawLayersInfo;
}

} // namespace

void DiscardMonoGaps(i16 ref, i16 raw) {
    if (!LayerHasGroups(ref) || !LayerInStack(raw) || ref == raw) return;
    const i32 n = PDB[ref].nbGroups;
    if (n < 9) return;
    for (i32 g = 4; g <= n - 5; ++g) {
        const i32 c = Col(ref, g - 1);
        if (c < 0 || Col(ref, g) != c + 2) continue;
        // Only a gap inside one chain of the template: across a chain break the model
        // needs no connection.
        if (!SameChain(ref, g - 1, g)) continue;
        bool used = false;
        for (i16 l = 0; LayerInStack(l) && !used; ++l)
            if (l != raw && HasResidueAt(l, c + 1)) used = true;
        if (used) continue;
        i32 e = -1;
        for (i32 d : {3, 4, 5, -1, -2, -3}) {
            if (c + d >= 0 && !HasResidueAt(raw, c + d)) {
                e = c + d;
                break;
            }
        }
        if (e < 0) continue;
        for (i16 l = 0; LayerInStack(l); ++l) {
            CloseColumn(l, IsRawLayer(l, raw) ? e : c + 1);
            if (PDB[l].alignLength > 0) --PDB[l].alignLength;
        }
    }
}

void MoveIslands(i16 ref, i16 raw) {
    if (!LayerHasGroups(ref) || !LayerHasGroups(raw) || ref == raw) return;
    const i32 n = PDB[raw].nbGroups;
    if (n < 9) return;
    const std::vector<i32> tmpl = GroupsByColumn(ref);
    auto chainOk = [&](i32 i) { return SameChain(raw, i - 1, i) && SameChain(raw, i, i + 1); };
    // One residue.
    for (i32 i = 4; i <= n - 5; ++i) {
        if (!Placed(raw, {i - 1, i, i + 1}) || !chainOk(i)) continue;
        const i32 p = Col(raw, i - 1), c = Col(raw, i), q = Col(raw, i + 1);
        if (c - p != 1 && q - c != 1) MoveIsland(tmpl, ref, raw, i, i, p, q);
    }
    // Two residues.
    for (i32 i = 4; i <= n - 5; ++i) {
        if (!Placed(raw, {i - 1, i, i + 1, i + 2}) || !chainOk(i)) continue;
        const i32 p = Col(raw, i - 1), q = Col(raw, i + 2);
        if (Col(raw, i + 1) - Col(raw, i) <= 1 && Col(raw, i) - p != 1 && q - Col(raw, i + 1) != 1)
            MoveIsland(tmpl, ref, raw, i, i + 1, p, q);
    }
    // Three residues.
    for (i32 i = 4; i <= n - 5; ++i) {
        if (!Placed(raw, {i - 2, i - 1, i, i + 1, i + 2}) || !chainOk(i)) continue;
        const i32 p = Col(raw, i - 2), q = Col(raw, i + 2);
        if (Col(raw, i) - Col(raw, i - 1) <= 1 && Col(raw, i + 1) - Col(raw, i) <= 1 &&
            Col(raw, i - 1) - p != 1 && q - Col(raw, i + 1) != 1)
            MoveIsland(tmpl, ref, raw, i - 1, i + 1, p, q);
    }
}

void ConstructPreliminaryBackbone(i16 ref, i16 raw) {
    if (!LayerHasGroups(ref) || !LayerHasGroups(raw) || ref == raw) return;
    const LayerRecord &T = PDB[ref];
    LayerRecord &Q = PDB[raw];
    u32 cursor = 0;
    for (u32 g = 0; g < Q.nbGroups; ++g) {
        GroupRecord *G = Q.groups[g];
        if (!IsPlacedGroup(G)) continue;
        while (cursor < T.nbGroups &&
               (!IsPlacedGroup(T.groups[cursor]) || T.groups[cursor]->alignColumn < G->alignColumn))
            ++cursor;
        if (cursor >= T.nbGroups) break;
        const GroupRecord *R = T.groups[cursor];
        if (R->alignColumn != G->alignColumn) continue;
        const u32 slots = std::min<u32>(3, std::min(R->atomCount, G->atomCount));
        for (u32 s = 0; s < slots; ++s)
            std::memcpy(G->coords()[s], R->coords()[s], sizeof(f64) * 3);
    }
}

void OptimiseLigationsPlacements(i16 ref, i16 raw) {
    if (!LayerHasGroups(ref) || !LayerHasGroups(raw) || ref == raw) return;
    ConstructPreliminaryBackbone(ref, raw);
    const i32 n = PDB[raw].nbGroups;
    if (n < 5) return;
    const std::vector<i32> tmpl = GroupsByColumn(ref);
    auto tg = [&](i32 column) { return GroupOf(ref, At(tmpl, column)); };
    LayerRecord &Q = PDB[raw];
    // Every move shortens the join at the gap it moves; the bound only guards against a
    // target whose unthreaded coordinates would make two placements alternate.
    i64 budget = 64 * static_cast<i64>(n) + 64;
    i32 i = 4;
    do {
        if (--budget < 0) break;
        const i32 p = Col(raw, i - 1), c = Col(raw, i);
        if (p < 0 || c < 0 || c == p + 1 || !SameChain(raw, i - 1, i)) {
            ++i;
            continue;
        }
        const f64 d0 = LigationDistance2(Q.groups[i - 1], Q.groups[i]);
        if (d0 <= 9.0) {
            ++i;
            continue;
        }
        const GroupRecord *r1 = tg(p + 1), *r2 = tg(c + 1);
        const GroupRecord *l1 = p >= 1 ? tg(p - 1) : nullptr, *l2 = tg(c - 1);
        const f64 dR = (r1 && r2) ? LigationDistance2(r1, r2) : d0;
        const f64 dL = (l1 && l2) ? LigationDistance2(l1, l2) : d0;
        if (dL < dR) {
            if (dL < d0) {
                Q.groups[i - 1]->alignColumn = static_cast<u16>(c - 1);
                ConstructPreliminaryBackbone(ref, raw);
                --i;
                continue;
            }
        } else if (dR < d0) {
            Q.groups[i]->alignColumn = static_cast<u16>(p + 1);
            ConstructPreliminaryBackbone(ref, raw);
            continue;
        }
        ++i;
    } while (i < n - 4 && i != 0);
}

void DoFitRawSequence(i16 layer) {
    const i16 ref = gAlignRefSeq;
    if (!LayerHasGroups(layer) || !LayerHasGroups(ref) || layer == ref) return;
    u16 blocks = 0;
    AlignSeq(ref, layer, -1, &blocks);
    DiscardMonoGaps(ref, layer);
    MoveIslands(ref, layer);
    OptimiseLigationsPlacements(ref, layer);
    PointPanelAt(layer);
    if (KM_Prefs && KM_Prefs->threadAfterEdit && (PDB[layer].flags & kLayerRawSequence))
        ThreadRefOntoQuery(ref, layer);
    else
        gMustRedrawWindow |= kRedrawAlignment;
}

void DoFitRawSequenceForEvolution(i16 layer, i16 ref) {
    if (!LayerHasGroups(layer) || !LayerHasGroups(ref) || layer == ref) return;
    u16 blocks = 0;
    AlignSeq(ref, layer, -1, &blocks);
    PointPanelAt(layer);
}

void FixAmbiguousGapPosition(i16, i16) {}

void DeleteBeforeFirstConservedMet(f32 percent, u32 window) {
    if (nbLayer < 0) return;
    const i32 needed = static_cast<i32>(percent / 100.0f * static_cast<f32>(nbLayer + 1));
    const i32 k = FirstConservedMetColumn(needed, window);
    if (k < 0) {
        ShowMessage("Warning:initial Met not identified", 0);
        return;
    }
    SelectLeftOf(k);
    for (i16 l = 0; LayerInStack(l); ++l)
        DoRemoveGroups(l);
}

i32 SelectFirstConservedMet(u32 minimum, u32 window) {
    const i32 k = FirstConservedMetColumn(static_cast<i32>(minimum), window);
    if (k >= 0) SelectLeftOf(k);
    return k;
}

u8 FixAmbiguousGapPositionForEvolution(i16 a, i16 b) {
    if (!LayerHasGroups(a) || !LayerHasGroups(b)) return 0;
    LayerRecord &A = PDB[a];
    const LayerRecord &B = PDB[b];
    const i32 n = A.nbGroups;
    for (int pass = 0; pass < 20; ++pass) {
        bool moved = false;
        for (i32 i = 4; i <= n - 5; ++i) {
            if (!Placed(a, {i - 1, i, i + 1})) continue;
            GroupRecord *ai = A.groups[i], *an = A.groups[i + 1];
            if (an->alignColumn == ai->alignColumn + 1) continue;
            bool step = false;
            // The residue before the gap may belong after it.
            i32 bg = GroupAt(b, ai->alignColumn), b2 = GroupAt(b, an->alignColumn);
            if (bg >= 0 && b2 > 0 && B.groups[bg]->kind == ai->kind &&
                B.groups[b2 - 1]->kind == ai->kind &&
                CodonMismatch(ai, B.groups[bg]) > CodonMismatch(ai, B.groups[b2 - 1])) {
                ShowMessageCode(
                    "Warning codon indicates the alignment should be shifted right at pos ", i, 0);
                ai->alignColumn = static_cast<u16>(an->alignColumn - 1);
                step = true;
            }
            // The residue after the gap may belong before it.
            bg = GroupAt(b, an->alignColumn);
            b2 = GroupAt(b, ai->alignColumn);
            if (bg >= 0 && b2 > 0 && b2 + 1 < B.nbGroups && B.groups[bg]->kind == an->kind &&
                B.groups[b2 + 1]->kind == an->kind &&
                CodonMismatch(an, B.groups[b2 + 1]) < CodonMismatch(an, B.groups[bg])) {
                ShowMessageCode(
                    "Warning codon indicates the alignment should be shifted left at pos ", i, 0);
                an->alignColumn = static_cast<u16>(ai->alignColumn + 1);
                step = true;
            }
            if (step) {
                moved = true;
                ++i;
            }
        }
        if (!moved) return pass < 19 ? 1 : 0;
    }
    return 0;
}

} // namespace ormex
