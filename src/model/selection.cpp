// Selection flags and basic queries over the group tables of the layers.
#include "model/selection.h"

#include <cctype>

#include "model/layer_parts.h"

namespace ormex {

namespace {

// Calls fn(GroupRecord&) on every group of a layer.
template <typename Fn> void ForGroups(i16 layer, Fn fn) {
    // An invalid layer or one without a group table is silently ignored, so the callers built on
    // this need no checks of their own and simply change or count nothing.
    if (!LayerIndexValid(layer)) return;
    LayerRecord &L = PDB[layer];
    if (!L.groups) return;
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g]) fn(*L.groups[g]);
}

template <typename Fn> void ForRange(i16 fromLayer, i16 toLayer, Fn fn) {
    // The i32 counter avoids wrapping when toLayer is 32767. The cast back loses nothing because l
    // stays within the two i16 bounds.
    for (i32 l = fromLayer; l <= toLayer; ++l)
        ForGroups(static_cast<i16>(l), fn);
}

inline void SetBits(u32 &flags, u32 bits, bool on) {
    flags = on ? (flags | bits) : (flags & ~bits);
}

} // namespace

void SelectAll(i16 fromLayer, i16 toLayer) {
    ForRange(fromLayer, toLayer, [](GroupRecord &g) { g.flags |= kGroupSelected; });
}

void SelectNone(i16 fromLayer, i16 toLayer) {
    ForRange(fromLayer, toLayer,
             [](GroupRecord &g) { g.flags &= ~static_cast<u32>(kGroupSelected); });
}

void InverseSelection(i16 fromLayer, i16 toLayer) {
    ForRange(fromLayer, toLayer, [](GroupRecord &g) { g.flags ^= kGroupSelected; });
}

i32 CountSelected(i16 layer) {
    i32 n = 0;
    // ForGroups takes the lambda by value, so n must be captured by reference for the count to
    // reach this function.
    ForGroups(layer, [&n](GroupRecord &g) {
        if (g.flags & kGroupSelected) ++n;
    });
    return n;
}

i32 CountNbLayersWithSomeSelection() {
    i32 n = 0;
    // nbLayer is itself included as an index; the second condition keeps the loop inside the layer
    // table.
    for (i32 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
        if (CountSelected(static_cast<i16>(l)) > 0) ++n;
    return n;
}

namespace {

// Returning 0 for an unusable layer keeps the search loops from running at all, and so protects
// Has, which reads the tables unchecked.
u16 GroupCount(i16 layer) {
    if (!LayerIndexValid(layer) || !PDB[layer].groups) return 0;
    return PDB[layer].nbGroups;
}

// Requires g below GroupCount(layer). An empty slot answers false, so a search for an unselected
// group can stop at one.
bool Has(i16 layer, u32 g, bool aminoOnly) {
    const GroupRecord *gr = PDB[layer].groups[g];
    if (!gr || !(gr->flags & kGroupSelected)) return false;
    return !aminoOnly || IsAminoAcidKind(gr->kind);
}

// The first group at or after start that is selected (or, with selected false, that is
// not); the group count when none.
u16 FindFirstFrom(i16 layer, u32 start, bool selected, bool aminoOnly) {
    const u16 n = GroupCount(layer);
    // A start at or beyond the count skips the loop and gives the count, the same answer as a
    // search that finds nothing.
    for (u32 g = start; g < n; ++g)
        if (Has(layer, g, aminoOnly) == selected) return static_cast<u16>(g);
    return n;
}
u16 FindFirst(i16 layer, bool aminoOnly) {
    return FindFirstFrom(layer, 0, true, aminoOnly);
}

u16 FindLast(i16 layer, bool aminoOnly) {
    const u16 n = GroupCount(layer);
    // The test happens before the decrement, so the unsigned counter visits 2, 1, 0 for three
    // groups and nothing for none, without wrapping below zero.
    for (u32 g = n; g-- > 0;)
        if (Has(layer, g, aminoOnly)) return static_cast<u16>(g);
    return kNone16;
}

} // namespace

u16 GetFirstSelectedFromLayer(i16 layer, u16 start) {
    const u16 g = FindFirstFrom(layer, start, true, false);
    // Translates the "group count" answer of the search into kNone16: with 5 groups and no hit, g
    // is 5 and fails the comparison.
    return g < GroupCount(layer) ? g : kNone16;
}
u16 GetFirstDeselectedFromLayer(i16 layer, u16 start) {
    return FindFirstFrom(layer, start, false, false);
}

// Nothing found is reported differently at the two ends: the first-searches give the group count,
// the last-searches kNone16. Callers must test each accordingly.
u16 FindFirstSelected(i16 layer) {
    return FindFirst(layer, false);
}
u16 FindLastSelected(i16 layer) {
    return FindLast(layer, false);
}
u16 FindFirstAASelected(i16 layer) {
    return FindFirst(layer, true);
}
u16 FindLastAASelected(i16 layer) {
    return FindLast(layer, true);
}

u16 FindNextAASelected(i16 layer, u16 after) {
    const u16 n = GroupCount(layer);
    // The cast makes 65535 wrap to 0, so passing kNone16 as `after` searches from the first group.
    // When `after` is already past the end the result is after + 1, not the count: 9 in a layer of
    // 5 groups gives 10.
    u16 g = static_cast<u16>(after + 1);
    for (; g < n; ++g)
        if (Has(layer, g, true)) return g;
    return g;
}

void SelectFromTo(i16 layer, u16 first, u16 last) {
    if (!LayerIndexValid(layer) || !PDB[layer].groups) return;
    LayerRecord &L = PDB[layer];
    // Groups outside the span are cleared, so first greater than last leaves the layer with
    // nothing selected.
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g]) SetBits(L.groups[g]->flags, kGroupSelected, g >= first && g <= last);
}

i32 ResNumValue(const char *s) {
    if (!s) return 0;
    while (*s == ' ' || *s == '\t')
        ++s;
    bool neg = false;
    if (*s == '-' || *s == '+') neg = (*s++ == '-');
    i64 v = 0;
    // Reading stops at the first non-digit, so an insertion code is ignored: " 52A" gives 52 and
    // "-3" gives -3.
    while (std::isdigit(static_cast<unsigned char>(*s))) {
        v = v * 10 + (*s++ - '0');
        // Clamping at each digit keeps the i64 from overflowing on long digit strings and lets
        // both v and -v fit in the i32 result.
        if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
    }
    return static_cast<i32>(neg ? -v : v);
}

void SelectResNumFromTo(i16 layer, i32 from, i32 to, u8 add) {
    ForGroups(layer, [=](GroupRecord &g) {
        // Groups that differ only in insertion code share a value, so 52..52 selects 52 and 52A
        // together. A text without digits counts as 0 and qualifies when the range includes 0.
        const i32 v = ResNumValue(g.resNum);
        const bool in = v >= from && v <= to;
        if (in)
            g.flags |= kGroupSelected;
        else if (!add)
            g.flags &= ~static_cast<u32>(kGroupSelected);
    });
}

i32 SelectResAlignposFromTo(i16 layer, i32 from, i32 to, u8 add) {
    i32 n = 0;
    ForGroups(layer, [&](GroupRecord &g) {
        const i32 v = g.alignColumn;
        const bool in = v >= from && v <= to;
        if (in) {
            g.flags |= kGroupSelected;
            // Counts the groups in range, including those that were already selected, so with add
            // set it is neither the number newly selected nor the layer's total.
            ++n;
        } else if (!add) {
            g.flags &= ~static_cast<u32>(kGroupSelected);
        }
    });
    return n;
}

void IfFlagThenAndFlag(i16 layer, u32 test, u32 andMask) {
    ForGroups(layer, [=](GroupRecord &g) {
        // Any one bit of test is enough. andMask names the bits to keep, so clearing a flag takes
        // its complement.
        if (g.flags & test) g.flags &= andMask;
    });
}

void IfFlagThenOrFlag(i16 layer, u32 test, u32 orMask) {
    ForGroups(layer, [=](GroupRecord &g) {
        if (g.flags & test) g.flags |= orMask;
    });
}

void AndLayerFlag(i16 layer, u32 set, u32 maskA, u32 maskB) {
    ForGroups(layer, [=](GroupRecord &g) {
        // One bit from each mask suffices. The condition is worked out before the flags are
        // written, so set may overlap either mask. Groups that fail lose the set bits.
        SetBits(g.flags, set, (g.flags & maskA) && (g.flags & maskB));
    });
}

void TransferLayerFlag(i16 layer, u32 src, u32 dst) {
    // dst is overwritten in both directions: old dst bits are cleared wherever src is absent,
    // which makes the copy exact.
    ForGroups(layer, [=](GroupRecord &g) { SetBits(g.flags, dst, (g.flags & src) != 0); });
}

u32 CompareLayerFlag(i16 layer, u32 maskA, u32 maskB) {
    if (!LayerIndexValid(layer) || !PDB[layer].groups) return 1;
    const LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *gr = L.groups[g];
        if (!gr) continue;
        // Each mask is reduced to "some bit present" before comparing, so groups holding different
        // bits of the same mask still agree. The first mismatch ends the scan; a layer without
        // groups answers 1.
        if (((gr->flags & maskA) != 0) != ((gr->flags & maskB) != 0)) return 0;
    }
    return 1;
}

void AndAttributeFlag(i16 fromLayer, i16 toLayer, u32 mask) {
    ForRange(fromLayer, toLayer, [=](GroupRecord &g) { g.flags &= mask; });
}

void NotAttributeFlag(i16 fromLayer, i16 toLayer, u32 mask) {
    // The toggle is its own inverse: the same call made twice restores the flags.
    ForRange(fromLayer, toLayer, [=](GroupRecord &g) { g.flags ^= mask; });
}

void SaveSelection(i16 layer) {
    // A second save overwrites the first. RestoreSelection leaves the saved bits in place, so one
    // save can be restored repeatedly.
    TransferLayerFlag(layer, kGroupSelected, kGroupSavedSelection);
}
void RestoreSelection(i16 layer) {
    TransferLayerFlag(layer, kGroupSavedSelection, kGroupSelected);
}

namespace {
void SetAtomFlag(i16 layer, bool on) {
    if (!LayerIndexValid(layer) || !PDB[layer].groups || !PDB[layer].atoms) return;
    LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        // The atom table is indexed in parallel with the group table, and the atom count comes
        // from the group record, so both entries must exist.
        if (!L.groups[g] || !L.atoms[g]) continue;
        for (u32 a = 0; a < L.groups[g]->atomCount; ++a) {
            if (on)
                L.atoms[g][a].flags |= kAtomSelected;
            else
                L.atoms[g][a].flags &= static_cast<u16>(~kAtomSelected);
        }
    }
}
} // namespace

void SelectAllAtoms(i16 layer) {
    SetAtomFlag(layer, true);
}
void DeselectAllAtoms(i16 layer) {
    SetAtomFlag(layer, false);
}

void SelectSurfaceAtoms(i16 layer) {
    if (!LayerIndexValid(layer)) return;
    LayerRecord &L = PDB[layer];
    if (!L.surfTriangles || !L.surfVertices || !L.groups || !L.atoms) return;
    for (u32 t = 0; t < L.nbSurfaceTriangles; ++t) {
        // Each triangle contributes the atom that owns its first corner. Vertex, group and atom
        // indices are checked in turn before each is used. Atoms are only added, so call
        // DeselectAllAtoms first to get the surface atoms alone.
        const u32 v = L.surfTriangles[t].v[0];
        if (v >= L.nbSurfaceVertices) continue;
        const SurfaceVertex &sv = L.surfVertices[v];
        if (sv.group >= L.nbGroups || !L.groups[sv.group] || !L.atoms[sv.group]) continue;
        if (sv.atom >= L.groups[sv.group]->atomCount) continue;
        L.atoms[sv.group][sv.atom].flags |= kAtomSelected;
    }
}

} // namespace ormex
