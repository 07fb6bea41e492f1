// Storage of a layer's H-bond list and the operations on its records: removal by group,
// counts by atom class, display filters, and the removal of a group's hydrogens.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/alerts.h"
#include "model/hbond.h"
#include "model/records.h"

namespace ormex {

namespace {

// Keeps the H-bond array of a layer, its record count and its capacity in step while records are
// added, filtered or counted. An append first asks for room, which grows the block geometrically,
// and each removal compacts the array in place and then trims it. A null list pointer means that
// there is no list, with count and capacity 0. Records whose donor is a hydrogen name it by index
// into the layer's hydrogen table, so deleting hydrogens renumbers those records too. No layer
// index is range-checked here, so callers must pass a valid one.
constexpr u32 kMaxHbondRecords = 65535; // the count is a 16-bit number

// The result is strictly above count: a count of exactly one step gives two steps, so a trimmed
// list keeps at least one spare place.
u32 RoundedCapacity(u32 count) {
    return kHBondListStep * (count / kHBondListStep + 1);
}

} // namespace

void HbondListFree(i16 layer) {
    LayerRecord &L = PDB[layer];
    std::free(L.hbonds);
    L.hbonds = nullptr;
    L.nbHbonds = 0;
    L.hbondCapacity = 0;
}

// Returns 0 when one more record fits, 1 when memory ran out and the whole list was freed, 2 when
// the list is full and kept. The block may move, so pointers into the list must be fetched again
// afterwards.
int HbondListMakeRoom(i16 layer) {
    LayerRecord &L = PDB[layer];
    if (L.hbonds && L.nbHbonds < L.hbondCapacity) return 0;
    if (L.nbHbonds >= kMaxHbondRecords) {
        ShowMessage("The H-bond list is full (65535 records): the search stopped there.", 0);
        return 2;
    }
    // Geometric growth: a search that stores n records costs O(n) copies in all.
    u32 want = L.hbonds ? std::max(L.nbHbonds + kHBondListStep, 2u * L.nbHbonds) : kHBondListStep;
    // At 40000 records doubling asks for at least 80000, which is cut to 65535.
    if (want > kMaxHbondRecords) want = kMaxHbondRecords;
    void *block = std::realloc(L.hbonds, want * sizeof(HBondRecord));
    if (!block) {
        // A failed realloc leaves the old block allocated, so it is released here.
        HbondListFree(layer);
        ShowMessage("Not enough memory to allocate the H-bond table", 0);
        return 1;
    }
    L.hbonds = static_cast<HBondRecord *>(block);
    L.hbondCapacity = want;
    return 0;
}

void HbondListTrim(i16 layer) {
    LayerRecord &L = PDB[layer];
    // An emptied list is freed rather than resized, which avoids a realloc to zero bytes.
    if (L.nbHbonds == 0) {
        HbondListFree(layer);
        return;
    }
    u32 want = RoundedCapacity(L.nbHbonds);
    if (want > kMaxHbondRecords) want = kMaxHbondRecords;
    if (want == L.hbondCapacity) return;
    void *block = std::realloc(L.hbonds, want * sizeof(HBondRecord));
    if (!block) {
        L.nbHbonds = 0; // the block stays
        return;
    }
    L.hbonds = static_cast<HBondRecord *>(block);
    L.hbondCapacity = want;
}

void RemoveHbondsFromGroup(i16 layer, u16 g) {
    LayerRecord &L = PDB[layer];
    if (!L.hbonds) return;
    u32 kept = 0;
    for (u32 i = 0; i < L.nbHbonds; ++i) {
        const HBondRecord &r = L.hbonds[i];
        if (r.donorGroup == g || r.acceptorGroup == g) continue;
        // kept never exceeds i, so compacting in place overwrites no record still to be read.
        L.hbonds[kept++] = r;
    }
    L.nbHbonds = static_cast<u16>(kept);
    HbondListTrim(layer);
}

// Compacts the hydrogen table while noting where each entry went, then renumbers or drops the
// records that use it. With hydrogens of groups 5, 7, 5, 7 and g = 5, the map is gone, 0, gone, 1,
// so a record naming hydrogen 3 then names 1.
void RemoveHFromGroup(i16 layer, u16 g) {
    LayerRecord &L = PDB[layer];
    L.flags |= kLayerRecomputeH;
    if (!L.hydrogens) return;
    // New index of every old hydrogen entry; kGone for the deleted ones.
    constexpr u32 kGone = 0xFFFFFFFFu;
    u32 n = L.nbHydrogens;
    // At least one element is requested, so a null result means failure even for an empty table.
    u32 *newIndex = static_cast<u32 *>(std::malloc((n ? n : 1) * sizeof(u32)));
    u32 kept = 0;
    for (u32 i = 0; i < n; ++i) {
        if (L.hydrogens[i].group == g) {
            if (newIndex) newIndex[i] = kGone;
            continue;
        }
        if (newIndex) newIndex[i] = kept;
        L.hydrogens[kept++] = L.hydrogens[i];
    }
    // Records that name hydrogens by index follow the table.
    if (L.hbonds) {
        u32 keptRecords = 0;
        for (u32 i = 0; i < L.nbHbonds; ++i) {
            HBondRecord r = L.hbonds[i];
            if (r.donorIsHydrogen) {
                // Without the map a hydrogen donor cannot be renumbered, so its record is dropped
                // rather than left with an old index. The bound is n, the count before compaction.
                if (!newIndex || r.donorAtom >= n || newIndex[r.donorAtom] == kGone) continue;
                r.donorAtom = newIndex[r.donorAtom];
            }
            L.hbonds[keptRecords++] = r;
        }
        L.nbHbonds = static_cast<u16>(keptRecords);
        HbondListTrim(layer);
    }
    std::free(newIndex);
    L.nbHydrogens = kept;
    if (kept == 0) {
        std::free(L.hydrogens);
        L.hydrogens = nullptr;
        L.hydrogenCapacity = 0;
        return;
    }
    void *block = std::realloc(L.hydrogens, kept * sizeof(HydrogenRecord));
    if (!block) {
        // Frees the H-bond list and the hydrogen table together.
        std::free(L.hbonds);
        L.hbonds = nullptr;
        L.nbHbonds = 0;
        L.hbondCapacity = 0;
        std::free(L.hydrogens);
        L.hydrogens = nullptr;
        L.nbHydrogens = 0;
        L.hydrogenCapacity = 0;
        return;
    }
    L.hydrogens = static_cast<HydrogenRecord *>(block);
    L.hydrogenCapacity = kept;
}

// Atom slots 0 to 3 count as 'b' and higher ones as 's'. The first letter is the side of g, the
// second that of its partner; any other pair of letters returns the bonds in which an end is not
// an amino acid.
u32 GetHbondCountOfGroup(i16 layer, u16 g, u8 klass, u8 partnerClass) {
    const LayerRecord &L = PDB[layer];
    if (!L.hbonds) return 0;
    u32 bb = 0, ss = 0, bs = 0, sb = 0, other = 0;
    for (u32 i = 0; i < L.nbHbonds; ++i) {
        const HBondRecord &r = L.hbonds[i];
        u16 dg = r.donorGroup, da = r.donorAtom;
        if (r.donorIsHydrogen) {
            if (!L.hydrogens || r.donorAtom >= L.nbHydrogens) continue;
            dg = L.hydrogens[r.donorAtom].group;
            da = L.hydrogens[r.donorAtom].parentAtom;
        }
        u16 ag = r.acceptorGroup, aa = r.acceptorAtom;
        if (dg != g && ag != g) continue;
        if (dg >= L.nbGroups || ag >= L.nbGroups || !L.groups[dg] || !L.groups[ag]) continue;
        bool dAmino = IsAminoAcidKind(L.groups[dg]->kind);
        bool aAmino = IsAminoAcidKind(L.groups[ag]->kind);
        if (!dAmino || !aAmino) {
            ++other;
        } else if (da < 4 && aa < 4) {
            ++bb;
        } else if (da >= 4 && aa >= 4) {
            ++ss;
        } else {
            // With a donor in slot 0 and an acceptor in slot 6, the bond is bs seen from the
            // donor's group and sb seen from the acceptor's. If g holds both ends, the donor atom
            // decides.
            u16 own = (dg == g) ? da : aa;
            if (own < 4)
                ++bs;
            else
                ++sb;
        }
    }
    if (klass == 'b' && partnerClass == 'b') return bb;
    if (klass == 's' && partnerClass == 's') return ss;
    if (klass == 'b' && partnerClass == 's') return bs;
    if (klass == 's' && partnerClass == 'b') return sb;
    return other;
}

// One selected end is enough to show a bond.
void ShowOnlySomeHbonds(i16 layer) {
    LayerRecord &L = PDB[layer];
    if (!L.hbonds) return;
    auto selected = [&](u16 g) {
        return g < L.nbGroups && L.groups[g] && (L.groups[g]->flags & kGroupSelected);
    };
    for (u32 i = 0; i < L.nbHbonds; ++i) {
        HBondRecord &r = L.hbonds[i];
        u16 dg = r.donorGroup;
        if (r.donorIsHydrogen && L.hydrogens && r.donorAtom < L.nbHydrogens)
            dg = L.hydrogens[r.donorAtom].group;
        r.shown = (selected(dg) || selected(r.acceptorGroup)) ? 1 : 0;
    }
}

// Relies on the shown marks already in the records, such as those set by ShowOnlySomeHbonds. Every
// group is hidden first, so without a list none stays shown.
void ShowOnlyGroupsHbondedToSelection(i16 layer) {
    LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g]) L.groups[g]->flags &= ~static_cast<u32>(kGroupShown);
    if (!L.hbonds) return;
    for (u32 i = 0; i < L.nbHbonds; ++i) {
        const HBondRecord &r = L.hbonds[i];
        if (r.shown != 1) continue;
        u16 dg = r.donorGroup;
        if (r.donorIsHydrogen) {
            if (!L.hydrogens || r.donorAtom >= L.nbHydrogens) continue;
            dg = L.hydrogens[r.donorAtom].group;
        }
        if (r.acceptorGroup < L.nbGroups && L.groups[r.acceptorGroup])
            L.groups[r.acceptorGroup]->flags |= kGroupShown;
        if (dg < L.nbGroups && L.groups[dg]) L.groups[dg]->flags |= kGroupShown;
    }
}

} // namespace ormex
