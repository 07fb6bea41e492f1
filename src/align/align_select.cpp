// Lookups and selections through the alignment columns.
#include "align/align_select.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "align/columns.h"
#include "align/msf.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "model/records.h"
#include "settings/settings.h"

namespace ormex {

// Answers questions about the alignment through the column each group holds: what a layer shows at
// a column, which group sits there, in what order the layers are listed, and which residues of two
// layers lie close in space. The draw order is rebuilt from the ranks kept in the layer records,
// and its first entry becomes the reference layer. Spatial matching pairs groups by shared column,
// measures each pair's backbone distance and records the outcome in the groups' selection flags.
// DumpingSSinfos is shared state that changes what a column lookup returns, so it must be set
// before the lookup.
u32 DumpingSSinfos = 0;
u16 DrawOrder[128];

namespace {

void ResetDrawOrder() {
    DumpingSSinfos = 0;
    for (u16 &d : DrawOrder)
        d = 0;
}
GlobalResetRegistrar gResetDrawOrder(&ResetDrawOrder);

constexpr f64 kNoDistance = 9999.9;

} // namespace

// With a first placed column of 3 and an alignment length of 10, columns 2 and 10 give the blank,
// while an unoccupied column 5 gives the gap character.
char FindAAPos(i16 layer, i32 column, u16 *cursor) {
    const bool codons = DumpingSSinfos == 0xFFFFFFFFu;
    const char blank = codons ? 65 : ' ';
    const char gap = codons ? 65 : '-';
    if (!LayerHasGroups(layer)) return blank;
    const LayerRecord &L = PDB[layer];
    if (column < 0 || column >= L.alignLength) return blank;
    i32 first = -1;
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g]->alignColumn != kNoColumn) {
            first = L.groups[g]->alignColumn;
            break;
        }
    if (first < 0 || column < first) return blank;
    for (u32 g = cursor ? *cursor : 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (G->alignColumn == kNoColumn) continue;
        // Stopping here relies on placed columns rising with the group index; a group out of order
        // would be missed.
        if (G->alignColumn > column) break;
        if (G->alignColumn < column) continue;
        if (G->flags & kGroupHHT) return '<';
        if (G->flags & kGroupOXT) return '>';
        switch (DumpingSSinfos) {
        case 0:
            // The cursor moves past the group just shown, so the next column resumes there. A gap
            // leaves it in place, because the group ahead is still to come.
            if (cursor) *cursor = static_cast<u16>(g + 1);
            return static_cast<char>(G->kind);
        case 1:
            return (G->flags & kGroupHelix) ? 'h' : (G->flags & kGroupStrand) ? 's' : '.';
        case 2:
            return (G->flags & kGroupSelected) ? '+' : '-';
        default:
            return static_cast<char>(G->codon & 0xFF);
        }
    }
    return gap;
}

// Scans to the end without assuming sorted columns; start itself is included.
u16 GetRefEquivalent(i16 layer, u16 column, u16 start) {
    if (!LayerHasGroups(layer) || column == kNoColumn) return kNoColumn;
    const LayerRecord &L = PDB[layer];
    for (u32 g = start; g < L.nbGroups; ++g)
        if (L.groups[g]->alignColumn == column) return static_cast<u16>(g);
    return kNoColumn;
}

// Ranks 0, 1 and 3 give two entries and the answer 2, since the walk stops at the missing rank 2.
// For a rank held twice, the lowest layer index wins.
u32 DrawOrderFromRanks(u16 order[128]) {
    u32 rank = 0;
    for (; rank < 128; ++rank) {
        i16 found = -1;
        for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
            if (!(PDB[l].flags & kLayerRawSequence) && PDB[l].drawOrder == rank) {
                found = l;
                break;
            }
        if (found < 0) break;
        order[rank] = static_cast<u16>(found);
    }
    return rank;
}

std::vector<i16> OrdinaryLayersInDrawOrder() {
    u16 order[128];
    const u32 found = DrawOrderFromRanks(order);
    std::vector<i16> layers(order, order + found);
    std::vector<i16> rest;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
        if (!(PDB[l].flags & kLayerRawSequence) &&
            std::find(layers.begin(), layers.end(), l) == layers.end())
            rest.push_back(l);
    // Being stable, the sort keeps layers of equal rank in index order.
    std::stable_sort(rest.begin(), rest.end(),
                     [](i16 a, i16 b) { return PDB[a].drawOrder < PDB[b].drawOrder; });
    layers.insert(layers.end(), rest.begin(), rest.end());
    return layers;
}

void UpdateDrawOrder() {
    DrawOrderFromRanks(DrawOrder);
    gAlignRefSeq = static_cast<i16>(DrawOrder[0]);
    gMustRedrawWindow |= kRedrawLayersInfo;
}

// The coordinates are compared as they stand, with no superposition: four atoms each 2 apart give
// sqrt(16 / 4) = 2.
f64 RMSfrom2aa(i16 layerA, i16 layerB, u16 groupA, u16 groupB) {
    if (!LayerHasGroups(layerA) || !LayerHasGroups(layerB) || groupA >= PDB[layerA].nbGroups ||
        groupB >= PDB[layerB].nbGroups)
        return kNoDistance;
    const GroupRecord *A = PDB[layerA].groups[groupA];
    const GroupRecord *B = PDB[layerB].groups[groupB];
    if ((A->flags | B->flags) & (kGroupHHT | kGroupOXT)) return kNoDistance;
    // Only slots both groups have, with known positions, can be compared.
    if (A->atomCount < 4 || B->atomCount < 4) return kNoDistance;
    f64 sum = 0;
    for (int s = 0; s < 4; ++s) {
        const f64 *a = A->coords()[s];
        const f64 *b = B->coords()[s];
        if (IsUndefinedCoord(a) || IsUndefinedCoord(b)) return kNoDistance;
        for (int k = 0; k < 3; ++k)
            sum += (a[k] - b[k]) * (a[k] - b[k]);
    }
    return std::sqrt(sum / 4.0);
}

u32 DoSelectMatching(i16 ref, i16 mob) {
    return DoSelectMatching(ref, mob, gSelectMatchingCutoff);
}

u32 DoSelectMatching(i16 ref, i16 mob, f64 cutoff) {
    if (ref == mob || !LayerHasGroups(ref) || !LayerHasGroups(mob)) return 0;
    LayerRecord &R = PDB[ref];
    LayerRecord &M = PDB[mob];
    // The reference is cleared first because the loop below only ever sets its flags.
    for (u32 g = 0; g < R.nbGroups; ++g)
        R.groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
    // The reference groups by (column, index): the partner of a column is the first group
    // from the cursor on that holds it (what GetRefEquivalent answers), found by a binary
    // search instead of a scan to the end for every column the reference lacks.
    std::vector<std::pair<u16, u16>> byColumn;
    byColumn.reserve(R.nbGroups);
    for (u32 g = 0; g < R.nbGroups; ++g)
        if (R.groups[g]->alignColumn != kNoColumn)
            byColumn.emplace_back(R.groups[g]->alignColumn, static_cast<u16>(g));
    std::sort(byColumn.begin(), byColumn.end());
    u32 pairs = 0;
    u16 cursor = 0;
    for (u32 g = 0; g < M.nbGroups; ++g) {
        GroupRecord *G = M.groups[g];
        // Unplaced groups keep whatever selection they had.
        if (G->alignColumn == kNoColumn) continue;
        const auto at = std::lower_bound(byColumn.begin(), byColumn.end(),
                                         std::make_pair(G->alignColumn, cursor));
        const u16 partner =
            at != byColumn.end() && at->first == G->alignColumn ? at->second : kNoColumn;
        if (partner == kNoColumn) {
            G->flags &= ~static_cast<u32>(kGroupSelected);
            continue;
        }
        // The cursor stays on the partner, not past it, so a second group in the same column meets
        // the same partner again.
        cursor = partner;
        const f32 d = static_cast<f32>(RMSfrom2aa(ref, mob, partner, static_cast<u16>(g)));
        if (d <= cutoff) {
            G->flags |= kGroupSelected;
            R.groups[partner]->flags |= kGroupSelected;
            ++pairs;
        } else {
            G->flags &= ~static_cast<u32>(kGroupSelected);
        }
    }
    return pairs;
}

} // namespace ormex
