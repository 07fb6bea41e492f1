// The gap edits of the alignment window: a gap inserted or deleted before the selection,
// and the selected stretch slid one column left or right, in one layer or in a set.
#include <algorithm>
#include <limits>
#include <vector>

#include "align/align_window.h"
#include "align/columns.h"
#include "align/columns_edit.h"
#include "align/msf.h"
#include "align/threading.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "model/hbond.h"
#include "model/selection.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// The first selected placed residue of the layer and the end of its selected stretch (the
// first group after it that is not selected, or the group count).
struct Stretch {
    i32 first = -1; // group index, -1 when nothing is selected
    i32 end = -1;
    u16 column = kNoColumn;
};

Stretch FirstSelected(i16 layer) {
    Stretch s;
    if (!LayerHasGroups(layer)) return s;
    const LayerRecord &L = PDB[layer];
    u16 g = GetFirstSelectedFromLayer(layer, 0);
    while (g != kNone16 && !IsPlacedGroup(L.groups[g]))
        g = GetFirstSelectedFromLayer(layer, static_cast<u16>(g + 1));
    if (g == kNone16) return s;
    s.first = g;
    s.column = L.groups[g]->alignColumn;
    s.end = GetFirstDeselectedFromLayer(layer, static_cast<u16>(g + 1));
    return s;
}

// The column of the last placed residue before group g (-1 when none).
i32 PreviousColumn(i16 layer, i32 g) {
    const LayerRecord &L = PDB[layer];
    for (i32 k = g - 1; k >= 0; --k)
        if (IsPlacedGroup(L.groups[k])) return L.groups[k]->alignColumn;
    return -1;
}

// The column of the first placed residue from group g on (-1 when none).
i32 NextColumn(i16 layer, i32 g) {
    const LayerRecord &L = PDB[layer];
    for (i32 k = g; k < static_cast<i32>(L.nbGroups); ++k)
        if (IsPlacedGroup(L.groups[k])) return L.groups[k]->alignColumn;
    return -1;
}

// The column of the last placed residue of groups [from, to) (-1 when none).
i32 LastColumnIn(i16 layer, i32 from, i32 to) {
    const LayerRecord &L = PDB[layer];
    for (i32 k = to - 1; k >= from; --k)
        if (IsPlacedGroup(L.groups[k])) return L.groups[k]->alignColumn;
    return -1;
}

// Whether a placed residue sits at the column, and whether one sits at or after it.
bool HasColumn(i16 layer, i32 column) {
    if (!LayerHasGroups(layer)) return false;
    const LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (IsPlacedGroup(L.groups[g]) && L.groups[g]->alignColumn == column) return true;
    return false;
}
bool HasColumnFrom(i16 layer, i32 column) {
    if (!LayerHasGroups(layer)) return false;
    const LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (IsPlacedGroup(L.groups[g]) && L.groups[g]->alignColumn >= column) return true;
    return false;
}

// A deletion before a residue at column c needs a free column in front of it.
bool CanDeleteBefore(i16 layer, const Stretch &s) {
    return s.column > 0 && PreviousColumn(layer, s.first) != s.column - 1;
}

// Every placed residue of the layer from the column on moves by delta; the length too.
void MoveFrom(i16 layer, i32 column, i16 delta) {
    LayerRecord &L = PDB[layer];
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        if (IsPlacedGroup(G) && G->alignColumn >= column)
            G->alignColumn = static_cast<u16>(G->alignColumn + delta);
    }
    i32 length = L.alignLength + delta;
    // The length never falls below what the placed residues need.
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g)
        if (IsPlacedGroup(L.groups[g]))
            length = std::max<i32>(length, L.groups[g]->alignColumn + 1);
    L.alignLength = static_cast<u16>(std::clamp<i32>(length, 0, 0xFFFF));
}

// Moves the placed residues of groups [from, to) by delta; the length follows when the
// stretch holds the layer's last residue.
void MoveStretch(i16 layer, const Stretch &s, i16 delta) {
    LayerRecord &L = PDB[layer];
    const bool reachesEnd = NextColumn(layer, s.end) < 0;
    for (i32 g = s.first; g < s.end; ++g)
        if (IsPlacedGroup(L.groups[g]))
            L.groups[g]->alignColumn = static_cast<u16>(L.groups[g]->alignColumn + delta);
    if (reachesEnd) L.alignLength = static_cast<u16>(L.alignLength + delta);
}

// Whether the selected stretch may slide: left needs a free column before it, right one
// after it (always there when the stretch ends with the layer's last residue, unless
// lastMayGrow is off) and room below the column limit.
bool CanSlide(i16 layer, const Stretch &s, i16 delta, bool lastMayGrow) {
    if (delta < 0) return CanDeleteBefore(layer, s);
    const i32 last = LastColumnIn(layer, s.first, s.end);
    const i32 next = NextColumn(layer, s.end);
    if (next < 0)
        return lastMayGrow && last < static_cast<i32>(kMaxColumn) &&
               PDB[layer].alignLength < 0xFFFF;
    return next != last + 1;
}

bool Growable(i16 layer, i16 delta) {
    if (delta <= 0) return true;
    if (PDB[layer].alignLength >= 0xFFFF) return false;
    return !HasColumn(layer, static_cast<i32>(kMaxColumn));
}

void FollowUp() {
    if (gMultimerLink) MultimerLink();
    updateAlignScrollbar();
    const i16 raw = FindRawSequenceLayer();
    if (KM_Prefs && KM_Prefs->threadAfterEdit && raw >= 0) ThreadRefOntoQuery(gAlignRefSeq, raw);
    gMustRedrawWindow |= kRedrawAlignment;
}

bool InLayerGroup(i16 l, i16 layer) {
    return PDB[l].layerGroup == PDB[layer].layerGroup;
}

} // namespace

void InsertGapInCurrentLayerOnly(i16 layer, i16 delta) {
    const Stretch s = FirstSelected(layer);
    if (s.first < 0) {
        ShowMessage("Before inserting or deleting a gap, you must select an aa in the align "
                    "window by clicking on it",
                    0);
        return;
    }
    if ((delta < 0 && !CanDeleteBefore(layer, s)) || !Growable(layer, delta)) {
        SysBeep(1);
        return;
    }
    HbondListFree(layer);
    MoveFrom(layer, s.column, delta);
    FollowUp();
}

void InsertGapInSelectedLayers(i16 layer, i16 delta, u8 multi) {
    if (layer < 0 || layer > nbLayer) return;
    const bool marked = multi && (PDB[layer].flags & kLayerMarked);
    std::vector<i16> set;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
        if (!marked || (PDB[l].flags & kLayerMarked)) set.push_back(l);
    // The column a layer without a selection takes the gap at: the leftmost first-selected
    // column of the others. When no layer of the set has a selection there is none: no
    // residue moves, the lengths change as for any gap and the beep says so.
    i32 common = std::numeric_limits<i32>::max();
    for (i16 l : set) {
        const Stretch s = FirstSelected(l);
        if (s.first >= 0 && s.column < common) common = s.column;
    }
    bool someUnselected = false;
    for (i16 l : set) {
        const Stretch s = FirstSelected(l);
        bool ok = Growable(l, delta);
        if (s.first >= 0) {
            if (delta < 0) ok = ok && CanDeleteBefore(l, s);
        } else {
            someUnselected = true;
            if (delta < 0)
                ok = ok && !(common == 0 && HasColumnFrom(l, 0)) &&
                     !(HasColumn(l, common - 1) && HasColumnFrom(l, common));
        }
        if (!ok) {
            SysBeep(1);
            return;
        }
    }
    for (i16 l : set) {
        const Stretch s = FirstSelected(l);
        HbondListFree(l);
        MoveFrom(l, s.first >= 0 ? s.column : common, delta);
    }
    if (someUnselected) SysBeep(1);
    FollowUp();
}

void DoSlideSelection(i16 delta, u16 layer, u8 wholeGroup) {
    if (static_cast<i32>(layer) > nbLayer || layer >= kMaxLayers) return;
    const i16 given = static_cast<i16>(layer);
    bool changed = false;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        if (l != given && !(wholeGroup && InLayerGroup(l, given))) continue;
        const Stretch s = FirstSelected(l);
        if (s.first < 0) continue;
        if (delta < 0 && s.column == 0) continue;
        if (!CanSlide(l, s, delta, true)) {
            SysBeep(1);
            continue;
        }
        HbondListFree(l);
        MoveStretch(l, s, delta);
        changed = true;
    }
    if (changed) FollowUp();
}

void DoSlideSelectionInSelectedLayers(i16 layer, i16 delta) {
    if (layer < 0 || layer > nbLayer) return;
    const bool marked = (PDB[layer].flags & kLayerMarked) != 0;
    std::vector<i16> set;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
        if (marked ? (PDB[l].flags & kLayerMarked) != 0 : InLayerGroup(l, layer)) set.push_back(l);
    for (i16 l : set) {
        const Stretch s = FirstSelected(l);
        if (s.first >= 0 && !CanSlide(l, s, delta, false)) {
            SysBeep(1);
            return;
        }
    }
    for (i16 l : set) {
        const Stretch s = FirstSelected(l);
        HbondListFree(l);
        if (s.first >= 0) MoveStretch(l, s, delta);
    }
    FollowUp();
}

} // namespace ormex
