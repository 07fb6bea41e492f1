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

namespace {

// The shift of each column below n, in one walk over the columns and the shifts: column c
// moves by sum[k], k the shifts (of the first `made`) whose fromColumn is at or below c.
// Kept from call to call (a star alignment makes one such call per layer and pass).
const std::vector<u32> &ShiftTable(std::size_t n, const std::vector<ColumnShift> &shifts,
                                   const std::vector<u32> &sum, std::size_t made) {
    thread_local std::vector<u32> shiftOf;
    shiftOf.resize(n);
    std::size_t k = 0;
    for (std::size_t c = 0; c < n; ++c) {
        while (k < made && shifts[k].fromColumn <= static_cast<i64>(c))
            ++k;
        shiftOf[c] = sum[k];
    }
    return shiftOf;
}

// The shifts made in turn as ShiftAllRight would make them: two passes over the groups (the
// highest column first, which decides where a shift is refused). ShiftAllRightInTurn's way
// when a column lies near the limit.
u32 ShiftInTurnExactly(const std::vector<ColumnShift> &shifts) {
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
        // The shift of every column up to the highest.
        const std::vector<u32> &shiftOf =
            ShiftTable(static_cast<std::size_t>(highest + 1), shifts, sum, made);
        for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
            LayerRecord &L = PDB[l];
            for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
                GroupRecord *G = L.groups[g];
                if (!IsAlignedGroup(G) || G->alignColumn == kNoColumn) continue;
                G->alignColumn = static_cast<u16>(G->alignColumn + shiftOf[G->alignColumn]);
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

} // namespace

u32 ShiftAllRightInTurn(const std::vector<ColumnShift> &shifts) {
    // A shift is refused for the lengths alone (read from the layers, no group needed) or
    // for the highest column. Let `made` be the shifts the lengths allow: a column below
    // kMaxColumn + 1 - sum[made] cannot be refused by any of them, so while every column
    // met is below that limit, each group is moved as it is met, in one pass. A column at or
    // above it puts the groups moved so far back (their former columns are kept as the
    // pass goes) and the shifts are made the exact way.
    u32 longest = 0;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
        longest = std::max<u32>(longest, PDB[l].alignLength);
    std::vector<u32> sum(1, 0);
    bool refused = false;
    for (const ColumnShift &s : shifts) {
        const u32 after = sum.back() + s.delta;
        if (s.delta != 0 && longest + after > 0xFFFF) {
            refused = true;
            break;
        }
        sum.push_back(after);
    }
    const std::size_t made = sum.size() - 1;
    if (made > 0) {
        const i64 limit = static_cast<i64>(kMaxColumn) + 1 - sum[made];
        // The shift of each column below the table's end. The columns normally lie below
        // the longest length; one above it (but below the limit) finds its shift by a binary
        // search.
        const std::size_t table = static_cast<std::size_t>(std::min<i64>(limit, longest));
        const std::vector<u32> &shiftOf = ShiftTable(table, shifts, sum, made);
        thread_local std::vector<u16> former;
        former.clear();
        auto shiftFrom = [&](u16 c) -> u32 {
            if (c < table) return shiftOf[c];
            const auto below = std::upper_bound(
                shifts.begin(), shifts.begin() + static_cast<std::ptrdiff_t>(made), c,
                [](u16 column, const ColumnShift &s) { return column < s.fromColumn; });
            return sum[static_cast<std::size_t>(below - shifts.begin())];
        };
        bool high = false;
        for (i16 l = 0; !high && l <= nbLayer && l < kMaxLayers; ++l) {
            LayerRecord &L = PDB[l];
            for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
                GroupRecord *G = L.groups[g];
                if (!IsAlignedGroup(G) || G->alignColumn == kNoColumn) continue;
                const u16 c = G->alignColumn;
                if (c >= limit) {
                    high = true;
                    break;
                }
                former.push_back(c);
                G->alignColumn = static_cast<u16>(c + shiftFrom(c));
            }
        }
        if (high) {
            // Back as they were, in the same order, then the exact way.
            std::size_t next = 0;
            for (i16 l = 0; next < former.size() && l <= nbLayer && l < kMaxLayers; ++l) {
                LayerRecord &L = PDB[l];
                for (u32 g = 0; next < former.size() && L.groups && g < L.nbGroups; ++g) {
                    GroupRecord *G = L.groups[g];
                    if (IsAlignedGroup(G) && G->alignColumn != kNoColumn)
                        G->alignColumn = former[next++];
                }
            }
            return ShiftInTurnExactly(shifts);
        }
        for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
            PDB[l].alignLength = static_cast<u16>(PDB[l].alignLength + sum.back());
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
