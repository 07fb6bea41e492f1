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

constexpr const char *kShiftRefused =
    "The alignment cannot grow beyond 65535 columns: the columns were not shifted.";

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
            ShowMessage(kShiftRefused, 0);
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

u32 ShiftAllRightInTurn(const std::vector<ColumnShift> &shifts) {
    // Shift k, made after the ones before it (sum S before it), is refused when a length
    // plus S + delta passes 65535 or a column from fromColumn on (fromColumn + S now) would
    // pass 65534: the largest length and column decide.
    u32 longest = 0;
    i64 highest = -1;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        const LayerRecord &L = PDB[l];
        longest = std::max<u32>(longest, L.alignLength);
        for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
            const GroupRecord *G = L.groups[g];
            if (IsAlignedGroup(G) && G->alignColumn != kNoColumn)
                highest = std::max<i64>(highest, G->alignColumn);
        }
    }
    // sum[k]: the shift of a column at or above shifts[k - 1].fromColumn and below the next.
    std::vector<u32> sum(1, 0);
    bool refused = false;
    for (const ColumnShift &s : shifts) {
        if (s.delta == 0) {
            sum.push_back(sum.back());
            continue;
        }
        const u32 after = sum.back() + s.delta;
        if (longest + after > 0xFFFF || (highest >= s.fromColumn && highest + after > kMaxColumn)) {
            refused = true;
            break;
        }
        sum.push_back(after);
    }
    const std::size_t made = sum.size() - 1;
    if (made > 0) {
        std::vector<i32> from(made);
        for (std::size_t k = 0; k < made; ++k)
            from[k] = shifts[k].fromColumn;
        for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
            LayerRecord &L = PDB[l];
            for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
                GroupRecord *G = L.groups[g];
                if (!IsAlignedGroup(G) || G->alignColumn == kNoColumn) continue;
                const auto below =
                    std::upper_bound(from.begin(), from.end(), static_cast<i32>(G->alignColumn));
                G->alignColumn = static_cast<u16>(G->alignColumn + sum[below - from.begin()]);
            }
            L.alignLength = static_cast<u16>(L.alignLength + sum.back());
        }
    }
    if (refused) {
        ShowMessage(kShiftRefused, 0);
        return 1;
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
