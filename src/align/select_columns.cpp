// Selections carried through the alignment columns: a drag range carried to the other
// layers, a layer's selection copied by column, conserved columns, identical or similar
// pairs, and the identity counts.
#include <vector>

#include "align/align_select.h"
#include "align/columns.h"
#include "align/matrix.h"
#include "align/msf.h"
#include "core/redraw.h"
#include "model/records.h"
#include "model/selection.h"
#include "settings/settings.h"

namespace ormex {

namespace {

void SetSelected(GroupRecord *G, bool on) {
    if (on)
        G->flags |= kGroupSelected;
    else
        G->flags &= ~static_cast<u32>(kGroupSelected);
}
void DeselectLayer(i16 l) {
    for (u32 g = 0; PDB[l].groups && g < PDB[l].nbGroups; ++g)
        SetSelected(PDB[l].groups[g], false);
}
// The group of layer l at each column, in one walk (0xFFFFFFFF when none).
std::vector<u32> ByColumn(i16 l) {
    // The vector ends at the last column in use, so a column past its end is as empty as one
    // holding 0xFFFFFFFF. Groups in columns 0, 1 and 4 give five entries, with 2 and 3 empty. If
    // two groups had the same column, the later one would be kept.
    std::vector<u32> at;
    for (u32 g = 0; PDB[l].groups && g < PDB[l].nbGroups; ++g) {
        const GroupRecord *G = PDB[l].groups[g];
        if (!IsPlacedGroup(G)) continue;
        if (at.size() <= G->alignColumn) at.resize(G->alignColumn + 1u, 0xFFFFFFFFu);
        at[G->alignColumn] = g;
    }
    return at;
}
// at must come from ByColumn for this same layer l, since its entries are indices into that
// layer's groups. Null means the layer has a gap at the column or ends before it.
const GroupRecord *Partner(i16 l, const std::vector<u32> &at, u16 column) {
    return column < at.size() && at[column] != 0xFFFFFFFFu ? PDB[l].groups[at[column]] : nullptr;
}
// The column of the amino acid of ordinal n (1, 2, ...), -1 when none.
i32 ColumnOfOrdinal(i16 layer, u16 n) {
    // Ordinal 0 is taken as the first amino acid.
    if (n == 0) n = 1;
    u16 k = 0;
    for (u32 g = 0; PDB[layer].groups && g < PDB[layer].nbGroups; ++g) {
        const GroupRecord *G = PDB[layer].groups[g];
        if (!IsAlignedGroup(G)) continue;
        // An amino acid that exists but has no column gives -1 too, so callers can't tell it from
        // an ordinal past the end.
        if (++k == n) return G->alignColumn == kNoColumn ? -1 : G->alignColumn;
    }
    return -1;
}
// nbLayer is itself a valid index, so the last layer is included. The loops below use this test as
// their end condition.
bool Loaded(i16 l) {
    return l >= 0 && l <= nbLayer && l < kMaxLayers;
}

} // namespace

// The arguments are not interchangeable: only a is tested for a space, and r picks the matrix row.
// Equal letters are similar even when the matrix has no index for them; otherwise the weight must
// reach the cutoff, which itself counts.
bool SimilarLetters(char a, char r) {
    if (a == ' ') return false;
    if (a == r) return true;
    const int ia = MatrixLetterIndex(static_cast<u8>(a)),
              ir = MatrixLetterIndex(static_cast<u8>(r));
    return ia >= 0 && ir >= 0 && static_cast<f64>(wgts[ir][ia]) >= gSimilarityCutoff;
}

void ExtendSelection2All(i16 layer, u16 from, u16 to, u8 exclusive) {
    if (!LayerHasGroups(layer)) return;
    if (to < from) std::swap(from, to);
    // Ordinals count amino acids of this layer, while other layers can only be matched by column.
    // If ordinals 3 and 5 sit in columns 2 and 7, the range is columns 2 to 7 inclusive, with the
    // columns where this layer has gaps. An end without a column cancels the whole call.
    const i32 a = ColumnOfOrdinal(layer, from), b = ColumnOfOrdinal(layer, to);
    if (a < 0 || b < 0) return;
    const bool marked = (PDB[layer].flags & kLayerMarked) != 0;
    for (i16 l = 0; Loaded(l); ++l) {
        if (l == layer || PDB[l].alignLength == 0 || !LayerHasGroups(l)) continue;
        // A marked source layer reaches the other marked layers, whatever their layerGroup; an
        // unmarked one reaches the layers sharing its layerGroup.
        if (marked ? !(PDB[l].flags & kLayerMarked) : PDB[l].layerGroup != PDB[layer].layerGroup)
            continue;
        for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
            GroupRecord *G = PDB[l].groups[g];
            const bool in = IsPlacedGroup(G) && G->alignColumn >= a && G->alignColumn <= b;
            if (in)
                SetSelected(G, true);
            else if (exclusive)
                SetSelected(G, false);
        }
    }
}

// Unlike the selecting counterpart, this goes by layerGroup even when the source layer is marked,
// and groups outside the range keep their state.
void ExtendDeselection2All(i16 layer, u16 from, u16 to) {
    if (!LayerHasGroups(layer)) return;
    if (to < from) std::swap(from, to);
    const i32 a = ColumnOfOrdinal(layer, from), b = ColumnOfOrdinal(layer, to);
    if (a < 0 || b < 0) return;
    for (i16 l = 0; Loaded(l); ++l) {
        if (l == layer || PDB[l].alignLength == 0 || !LayerHasGroups(l) ||
            PDB[l].layerGroup != PDB[layer].layerGroup)
            continue;
        for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
            GroupRecord *G = PDB[l].groups[g];
            if (IsPlacedGroup(G) && G->alignColumn >= a && G->alignColumn <= b)
                SetSelected(G, false);
        }
    }
}

void ExtendSelection(u32 from, u32 to) {
    // Equal layers must return here, because clearing the target would wipe the selection about to
    // be copied. A negative layer number passed as u32 turns negative again in the cast and is
    // refused.
    if (from == to || !Loaded(static_cast<i16>(from)) || !Loaded(static_cast<i16>(to))) return;
    const i16 f = static_cast<i16>(from), t = static_cast<i16>(to);
    DeselectLayer(t);
    const std::vector<u32> at = ByColumn(f);
    for (u32 g = 0; PDB[t].groups && g < PDB[t].nbGroups; ++g) {
        GroupRecord *G = PDB[t].groups[g];
        if (!IsPlacedGroup(G)) continue;
        const GroupRecord *P = Partner(f, at, G->alignColumn);
        if (P && (P->flags & kGroupSelected)) SetSelected(G, true);
    }
    gMustRedrawWindow |= kRedrawAlignment;
}

u8 DeselectNonMatchingAA() {
    if (nbLayer < 1 || !Loaded(gAlignRefSeq)) return 0;
    i16 raw = -1;
    // The search stops at the first raw sequence layer; if that is the reference itself, nothing
    // is done.
    for (i16 l = 0; Loaded(l) && raw < 0; ++l)
        if (PDB[l].flags & kLayerRawSequence) raw = l;
    if (raw < 0 || raw == gAlignRefSeq || !LayerHasGroups(raw)) return 0;
    const std::vector<u32> at = ByColumn(gAlignRefSeq);
    u8 changed = 0;
    for (u32 g = 0; g < PDB[raw].nbGroups; ++g) {
        GroupRecord *G = PDB[raw].groups[g];
        if (!IsPlacedGroup(G) || Partner(gAlignRefSeq, at, G->alignColumn)) continue;
        // Tested before the bits are cleared, so the result is 1 only if some group was really
        // shown or selected.
        if (G->flags & (kGroupShown | kGroupSelected)) changed = 1;
        G->flags &= ~static_cast<u32>(kGroupShown | kGroupSelected);
    }
    return changed;
}

void DoMenuExtendSelection(i16 layer) {
    for (i16 l = 0; Loaded(l); ++l)
        if (l != layer) ExtendSelection(static_cast<u32>(layer), static_cast<u32>(l));
    gMustRedrawWindow |= kRedrawAlignment;
}

void DoMenuExtendSelectionToSameGroup(i16 layer) {
    // Membership is the marked flag of the target layers, not layerGroup, and the source layer
    // need not be marked.
    for (i16 l = 0; Loaded(l); ++l)
        if (l != layer && (PDB[l].flags & kLayerMarked))
            ExtendSelection(static_cast<u32>(layer), static_cast<u32>(l));
}

void DoMenuSelectConservedColumn(i16 layer, u32 maxDiff, u8 ignoreGaps) {
    if (!LayerHasGroups(layer)) return;
    DeselectLayer(layer);
    // One slot per layer index up to nbLayer; the slot of the layer itself stays empty and is
    // skipped below.
    std::vector<std::vector<u32>> at(static_cast<std::size_t>(nbLayer + 1));
    for (i16 l = 0; Loaded(l); ++l)
        if (l != layer) at[l] = ByColumn(l);
    for (u32 g = 0; g < PDB[layer].nbGroups; ++g) {
        GroupRecord *G = PDB[layer].groups[g];
        if (!IsPlacedGroup(G)) continue;
        u32 diff = 0;
        for (i16 l = 0; Loaded(l); ++l) {
            if (l == layer) continue;
            const GroupRecord *P = Partner(l, at[l], G->alignColumn);
            if (P ? P->kind != G->kind : !ignoreGaps) ++diff;
        }
        if (diff <= maxDiff) SetSelected(G, true);
    }
    gMustRedrawWindow |= kRedrawAlignment;
}

i32 DoMenuSelectIdenticalAA(i16 ref, i16 layer, u16 mode) {
    if (ref == layer || !LayerHasGroups(ref) || !LayerHasGroups(layer)) return 0;
    // Both selections are replaced, but only after the checks above: a refused call leaves them as
    // they were.
    DeselectLayer(ref);
    DeselectLayer(layer);
    const std::vector<u32> at = ByColumn(ref);
    i32 pairs = 0;
    for (u32 g = 0; g < PDB[layer].nbGroups; ++g) {
        GroupRecord *G = PDB[layer].groups[g];
        if (!IsPlacedGroup(G)) continue;
        GroupRecord *P = const_cast<GroupRecord *>(Partner(ref, at, G->alignColumn));
        if (!P) continue;
        // Mode 20 asks for identical kinds; every other value asks for similarity, which also
        // accepts identical letters.
        const bool ok =
            mode == 20 ? P->kind == G->kind
                       : SimilarLetters(static_cast<char>(G->kind), static_cast<char>(P->kind));
        if (!ok) continue;
        SetSelected(G, true);
        SetSelected(P, true);
        ++pairs;
    }
    gMustRedrawWindow |= kRedrawAlignment;
    return pairs;
}

void GetIdentAndSimilinSelection(i16 ref, i16 layer, u32 *ident, u32 *simil, u32 *count) {
    u32 i = 0, s = 0, n = 0;
    if (LayerHasGroups(ref) && LayerHasGroups(layer)) {
        const std::vector<u32> at = ByColumn(ref);
        for (u32 g = 0; g < PDB[layer].nbGroups; ++g) {
            const GroupRecord *G = PDB[layer].groups[g];
            // Only the selection in layer decides what is counted; that of ref is not consulted.
            // Selected groups facing a gap in ref are left out of the count as well.
            if (!IsPlacedGroup(G) || !(G->flags & kGroupSelected)) continue;
            const GroupRecord *P = Partner(ref, at, G->alignColumn);
            if (!P) continue;
            ++n;
            i += P->kind == G->kind;
            s += SimilarLetters(static_cast<char>(G->kind), static_cast<char>(P->kind));
        }
    }
    // Each output may be null, and those given are written even when a layer has no groups, as
    // zeros.
    if (ident) *ident = i;
    if (simil) *simil = s;
    if (count) *count = n;
}

// Pairs the selected groups by their order instead of by column: first with first, second with
// second, until one layer runs out. Five selected in ref and three in layer give a count of 3.
void GetIdentAndSimilinNonAlignedSelection(i16 ref, i16 layer, u32 *ident, u32 *simil, u32 *count) {
    u32 i = 0, s = 0, n = 0;
    if (LayerHasGroups(ref) && LayerHasGroups(layer)) {
        u16 r = GetFirstSelectedFromLayer(ref, 0);
        u16 g = GetFirstSelectedFromLayer(layer, 0);
        while (r != kNone16 && g != kNone16) {
            const char a = static_cast<char>(PDB[layer].groups[g]->kind);
            const char b = static_cast<char>(PDB[ref].groups[r]->kind);
            ++n;
            i += a == b;
            s += SimilarLetters(a, b);
            // Both searches move on together, each from just past its last hit, which keeps the
            // pairing in step.
            r = GetFirstSelectedFromLayer(ref, static_cast<u16>(r + 1));
            g = GetFirstSelectedFromLayer(layer, static_cast<u16>(g + 1));
        }
    }
    if (ident) *ident = i;
    if (simil) *simil = s;
    if (count) *count = n;
}

} // namespace ormex
