// Removing groups from a layer: the groups go with their atom records, bonds and points, the
// later groups move down, and every record of the layer that names a group follows the move.
#include <cstdlib>
#include <vector>

#include "core/alerts.h"
#include "core/redraw.h"
#include "model/disulfide.h"
#include "model/layers.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "model/selection.h"
#include "model/structure_edit.h"
#include "model/view.h"

namespace ormex {

namespace {

// Keeps the entries of a table for which keep(entry) is true, in order; returns the count.
template <typename T, typename Keep> u32 Compact(T *table, u32 count, Keep keep) {
    u32 kept = 0;
    for (u32 i = 0; table && i < count; ++i)
        if (keep(table[i])) table[kept++] = table[i];
    return kept;
}

// The explicit bonds of a kept group: partners follow the move, bonds to removed groups go.
void RemapBonds(GroupRecord &G, const std::vector<u16> &to) {
    if (!G.bonds) return;
    const u32 kept = Compact(G.bonds, G.bondCount, [&](BondRecord &b) {
        if (b.partnerGroup >= to.size() || to[b.partnerGroup] == kNone16) return false;
        b.partnerGroup = to[b.partnerGroup];
        return true;
    });
    G.bondCount = static_cast<u16>(kept);
    if (kept == 0) {
        std::free(G.bonds);
        G.bonds = nullptr;
        G.bondCapacity = 0;
    }
}

// Index after the move of a group index (65535 when that group is gone or out of range).
u16 Moved(const std::vector<u16> &to, u32 g) {
    return g < to.size() ? to[g] : kNone16;
}

// The hydrogen table, H-bond list, user labels, chain table and SS vectors of the layer
// follow the move; entries that name a removed group go.
void RemapLayerRecords(LayerRecord &L, const std::vector<u16> &to) {
    // hydrogens, keeping the map of their own indices for the H-bonds that start at one
    constexpr u32 kGone = 0xFFFFFFFFu;
    std::vector<u32> hTo(L.nbHydrogens, kGone);
    u32 h = 0;
    for (u32 k = 0; L.hydrogens && k < L.nbHydrogens; ++k) {
        const u16 g = Moved(to, L.hydrogens[k].group);
        if (g == kNone16) continue;
        L.hydrogens[h] = L.hydrogens[k];
        L.hydrogens[h].group = g;
        hTo[k] = h++;
    }
    L.nbHydrogens = h;

    L.nbHbonds = static_cast<u16>(Compact(L.hbonds, L.nbHbonds, [&](HBondRecord &r) {
        const u16 d = Moved(to, r.donorGroup), a = Moved(to, r.acceptorGroup);
        if (d == kNone16 || a == kNone16) return false;
        if (r.donorIsHydrogen) {
            if (r.donorAtom >= hTo.size() || hTo[r.donorAtom] == kGone) return false;
            r.donorAtom = hTo[r.donorAtom];
        }
        r.donorGroup = d;
        r.acceptorGroup = a;
        return true;
    }));

    L.nbUserLabels = static_cast<u16>(Compact(L.userLabels, L.nbUserLabels, [&](auto &r) {
        const u16 a = Moved(to, r.group1), b = Moved(to, r.group2);
        if (a == kNone16 || b == kNone16) return false;
        r.group1 = a;
        r.group2 = b;
        return true;
    }));

    // the chain table: a chain whose first groups went starts at the next kept group; a
    // chain left without groups goes
    if (L.chains) {
        u32 n = 0;
        for (u32 c = 0; c < L.nbChains; ++c) {
            u32 first = L.chains[c].firstGroup, end = L.chains[c + 1].firstGroup;
            u16 start = kNone16;
            for (u32 g = first; g < end && g < to.size(); ++g)
                if (to[g] != kNone16) {
                    start = to[g];
                    break;
                }
            if (start != kNone16) L.chains[n++] = {start, kNone16};
        }
        L.chains[n] = {L.nbGroups, kNone16};
        L.nbChains = static_cast<u16>(n);
    }

    // SS vectors that lose a group go; the others follow
    L.nbSSVectors = static_cast<u16>(Compact(L.ssVectors, L.nbSSVectors, [&](SSVector &v) {
        for (u32 g = v.first; g <= v.last; ++g)
            if (Moved(to, g) == kNone16) return false;
        v.first = to[v.first];
        v.last = to[v.last];
        return true;
    }));
}

// The model's own records that name a group of the layer follow any move of its groups
// (removal, insertion of a terminal pseudo-group, undo): the mutation in progress, abandoned
// when its residue went, and the centring atom, back to the first group when its went.
void FollowInModel(i16 layer, const u16 *newIndex, u16 oldCount) {
    auto moved = [&](u32 g) -> u16 { return g < oldCount ? newIndex[g] : kNone16; };
    if (gMutation.layer == layer) {
        const u16 g = moved(gMutation.group);
        if (g == kNone16)
            gMutateInProgress = 0;
        else
            gMutation.group = g;
    }
    if (curCenterLayer == layer) {
        const u16 g = moved(curCenterGroup);
        if (g == kNone16) curCenterAtom = 0;
        curCenterGroup = g == kNone16 ? 0 : g;
    }
    if (gRedrawControlWhichLayer == layer && gRedrawControlWhichGroup != kNone16)
        gRedrawControlWhichGroup = kNone16;
}
LayerNoticeSubscriber gModelFollowsGroups({nullptr, nullptr, nullptr, &FollowInModel}, 1);

} // namespace

void DeleteMarkedGroups(i16 layer, const u8 *gone, u8 shiftColumns) {
    if (!LayerIndexValid(layer) || !gone) return;
    LayerRecord &L = PDB[layer];
    if (!L.groups || L.nbGroups == 0) return;
    const u16 oldCount = L.nbGroups;

    // the force-field exclusion lists name groups: they are made again with the topology
    DestroyExclusionLists(layer);
    DestroySurface(layer);

    std::vector<u16> to(oldCount, kNone16);
    u16 kept = 0, removedBefore = 0;
    bool gapBefore = false;
    for (u32 g = 0; g < oldCount; ++g) {
        GroupRecord *G = L.groups[g];
        if (gone[g]) {
            if (G) {
                std::free(G->bonds);
                std::free(G->points);
                std::free(G->secondBlock);
                std::free(G);
            }
            if (L.atoms) std::free(L.atoms[g]);
            L.groups[g] = nullptr;
            if (L.atoms) L.atoms[g] = nullptr;
            // the kept group before the gap is a chain end
            if (!gapBefore && kept > 0 && L.groups[kept - 1])
                L.groups[kept - 1]->flags &= ~static_cast<u32>(kGroupBondedNext);
            gapBefore = true;
            ++removedBefore;
            continue;
        }
        if (G && gapBefore) G->flags &= ~static_cast<u32>(kGroupBondedPrev);
        gapBefore = false;
        if (G && shiftColumns && removedBefore && G->alignColumn != kNone16)
            G->alignColumn = static_cast<u16>(G->alignColumn - removedBefore);
        L.groups[kept] = G;
        if (L.atoms) L.atoms[kept] = L.atoms[g];
        to[g] = kept++;
    }
    if (kept == oldCount) return;
    for (u32 g = kept; g < oldCount; ++g) {
        L.groups[g] = nullptr;
        if (L.atoms) L.atoms[g] = nullptr;
    }
    L.nbGroups = kept;
    for (u32 g = 0; g < kept; ++g) {
        GroupRecord *G = L.groups[g];
        if (!G) continue;
        RemapBonds(*G, to);
        if (G->ssPartner != kNone16) G->ssPartner = Moved(to, G->ssPartner);
    }
    RemapLayerRecords(L, to);
    if (shiftColumns) {
        const u16 removed = static_cast<u16>(oldCount - kept);
        L.alignLength = L.alignLength > removed ? static_cast<u16>(L.alignLength - removed) : 0;
        gMustRedrawWindow |= kRedrawAlignment;
    }
    if (L.controlScroll >= kept) L.controlScroll = kept > 0 ? static_cast<u16>(kept - 1) : 0;

    UpdateSSbonds(layer);
    L.flags |= kLayerRecomputeH | kLayerRebuildTopology;
    L.flags &= ~static_cast<u32>(kLayerNothin);
    TellGroupsMoved(layer, to.data(), oldCount);
}

void DeleteFragment(i16 layer, u16 first, u16 n, u8 shiftColumns) {
    if (!LayerIndexValid(layer) || !PDB[layer].groups || n == 0) return;
    const u32 count = PDB[layer].nbGroups;
    if (first >= count) return;
    std::vector<u8> gone(count, 0);
    for (u32 g = first; g < count && g < static_cast<u32>(first) + n; ++g)
        gone[g] = 1;
    DeleteMarkedGroups(layer, gone.data(), shiftColumns);
}

void DoRemoveGroups(i16 layer) {
    if (!LayerIndexValid(layer)) return;
    LayerRecord &L = PDB[layer];
    if (!L.groups || L.nbGroups == 0) return;

    // 1. a terminal pseudo-group goes with its residue, and may go alone (its residue then
    //    no longer owns it)
    u32 selected = 0;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        if (!G) continue;
        if ((G->flags & kGroupHHT) && g + 1 < L.nbGroups && L.groups[g + 1]) {
            GroupRecord *R = L.groups[g + 1];
            if (G->flags & kGroupSelected) R->flags &= ~static_cast<u32>(kGroupOwnsHHT);
            if (R->flags & kGroupSelected) G->flags |= kGroupSelected;
        } else if ((G->flags & kGroupOXT) && g > 0 && L.groups[g - 1]) {
            GroupRecord *R = L.groups[g - 1];
            if (G->flags & kGroupSelected) R->flags &= ~static_cast<u32>(kGroupOwnsOXT);
            if (R->flags & kGroupSelected) G->flags |= kGroupSelected;
        }
        if (G->flags & kGroupSelected) ++selected;
    }
    // 2. nothing selected
    if (selected == 0) return;

    // 3. every selected group goes, except the last group left: a layer keeps one group
    std::vector<u8> gone(L.nbGroups, 0);
    for (u32 g = 0; g < L.nbGroups; ++g)
        gone[g] = L.groups[g] && (L.groups[g]->flags & kGroupSelected) ? 1 : 0;
    const bool all = selected >= L.nbGroups;
    if (all) gone[L.nbGroups - 1] = 0;
    DeleteMarkedGroups(layer, gone.data(), 0);
    if (all)
        ShowMessage(
            "One group will be left. Use the Close Layer item of the File menu to remove a layer.",
            0);

    // 4. nothing stays selected
    SelectNone(layer, layer);
}

} // namespace ormex
