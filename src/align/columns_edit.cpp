// Shifting columns to open room, and purging the empty columns.
#include "align/columns_edit.h"

#include <algorithm>

#include "align/align_select.h"
#include "align/align_window.h"
#include "align/columns.h"
#include "align/threading.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "settings/settings.h"

namespace ormex {

namespace {

bool InClass(const LayerRecord &L, u16 which) {
    const bool raw = (L.flags & kLayerRawSequence) != 0;
    return which == kShiftAllLayers || (which == kShiftRawLayers && raw) ||
           (which == kShiftOtherLayers && !raw);
}

} // namespace

u32 ShiftAllRight(u16 delta, i32 fromColumn, u16 which) {
    if (delta == 0) return 0;
    // Check first: nothing moves unless everything fits.
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        const LayerRecord &L = PDB[l];
        if (!InClass(L, which)) continue;
        bool over = static_cast<u32>(L.alignLength) + delta > 0xFFFF;
        for (u32 g = 0; !over && L.groups && g < L.nbGroups; ++g) {
            const GroupRecord *G = L.groups[g];
            if (IsAlignedGroup(G) && G->alignColumn != kNoColumn && G->alignColumn >= fromColumn &&
                static_cast<u32>(G->alignColumn) + delta > kMaxColumn)
                over = true;
        }
        if (over) {
            ShowMessage(
                "The alignment cannot grow beyond 65535 columns: the columns were not shifted.", 0);
            return 1;
        }
    }
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        LayerRecord &L = PDB[l];
        if (!InClass(L, which)) continue;
        for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
            GroupRecord *G = L.groups[g];
            if (IsAlignedGroup(G) && G->alignColumn != kNoColumn && G->alignColumn >= fromColumn)
                G->alignColumn = static_cast<u16>(G->alignColumn + delta);
        }
        L.alignLength = static_cast<u16>(L.alignLength + delta);
    }
    return 0;
}

void PurgeGaps() {
    if (nbLayer < 0) return;
    i32 length = 0;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
        length = std::max<i32>(length, PDB[l].alignLength);
    for (i32 c = 0; c < length;) {
        bool empty = true;
        for (i16 l = 0; empty && l <= nbLayer && l < kMaxLayers; ++l) {
            u16 cursor = 0;
            const char ch = FindAAPos(l, c, &cursor);
            if (ch != ' ' && ch != '-') empty = false;
        }
        if (!empty) {
            ++c;
            continue;
        }
        for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
            LayerRecord &L = PDB[l];
            for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
                GroupRecord *G = L.groups[g];
                if (IsAlignedGroup(G) && G->alignColumn != kNoColumn && G->alignColumn > c)
                    --G->alignColumn;
            }
            if (L.alignLength > c) --L.alignLength;
        }
        --length;
    }
    if (gMultimerLink) MultimerLink();
}

void DoPurgeGaps() {
    PurgeGaps();
    updateAlignScrollbar();
    gMustRedrawWindow |= kRedrawAlignment;
}

} // namespace ormex
