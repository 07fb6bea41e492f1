// The layer's hydrogen table and the groups' hydrogen slots, copied one into the other.
#include <cstring>

#include "energy/assembly.h"
#include "energy/polar_h.h"
#include "energy/topology.h"

namespace ormex {

// Moves polar and ring hydrogen coordinates between a layer's flat hydrogen table and the slots
// that follow each group's heavy atoms. Both directions share one layout: the main-chain hydrogen
// sits at atomCount, and side-chain ones at atomCount plus the offsets listed per kind. Writing
// appends through a count the caller carries from group to group; reading clears the slots, then
// matches records by parent atom and order, not by name.
bool KeepsTableHydrogens(const GroupRecord &g) {
    if (g.kind > 'Y' || g.kind == 'P' || g.kind == 'X') return false;
    return !(g.flags & (kGroupHHT | kGroupOXT));
}

// Pairs are {parent heavy atom, offset from atomCount}. Offsets start at 1 because 0 belongs to
// the main-chain hydrogen.
std::vector<SideChainHydrogen> SideChainHydrogensOf(const GroupRecord &g) {
    switch (g.kind) {
    case 'C':
        if (g.flags & (kGroupDisulfide | kGroupMetalBound)) return {};
        return {{5, 1}};
    case 'F':
        return {{6, 1}, {7, 2}, {8, 3}, {9, 4}, {10, 5}};
    case 'H':
        // Either form uses slot offset 1; only the parent differs, atom 9 when the name's fourth
        // character is B, else atom 6.
        return {{static_cast<u16>(g.name[3] == 'B' ? 9 : 6), 1}};
    case 'K':
        return {{8, 1}, {8, 2}, {8, 3}};
    case 'N':
        return {{7, 1}, {7, 2}};
    case 'Q':
        return {{8, 1}, {8, 2}};
    case 'R':
        return {{7, 1}, {9, 2}, {9, 3}, {10, 4}, {10, 5}};
    case 'S':
        return {{5, 1}};
    case 'T':
        return {{5, 1}};
    case 'W':
        return {{6, 1}, {8, 2}, {10, 3}, {11, 4}, {12, 5}, {13, 6}};
    case 'Y':
        return {{6, 1}, {7, 2}, {8, 3}, {9, 4}, {11, 5}};
    default:
        return {};
    }
}

namespace {

// The table name of the k-th side-chain hydrogen (k from 0) of a group.
void SideChainName(const GroupRecord &g, u32 k, char out[4]) {
    std::memset(out, 0, 4);
    if (g.kind == 'H' && g.name[3] == 'B') {
        std::memcpy(out, " HE2", 4);
        return;
    }
    const int t = FindTemplateByCode(static_cast<char>(g.kind));
    // On this return the name stays four zero bytes. Template hydrogen 0 is passed over, so k = 0
    // needs at least two hydrogens.
    if (t < 0 || aaName[t].nbHydrogens < 2 || k + 1 >= aaName[t].nbHydrogens) return;
    std::memcpy(out, aaName[t].atoms[aaName[t].nbSideChain + 1 + k], 4);
}

} // namespace

void CopyPolarHydrogenIntoHtable(i16 layer, u16 g, u32 *count, u32 capacity) {
    LayerRecord &L = PDB[layer];
    const GroupRecord &G = *L.groups[g];
    if (!KeepsTableHydrogens(G) || !L.hydrogens) return;
    const f64(*x)[3] = G.coords();
    auto add = [&](u16 parent, u32 slot, const char name[4]) {
        // A skipped hydrogen leaves the count alone, so the table has no gaps.
        if (*count >= capacity || slot >= AtomsOf(G) || IsUndefinedCoord(x[slot])) return;
        HydrogenRecord &h = L.hydrogens[*count];
        std::memset(&h, 0, sizeof h);
        h.group = g;
        h.parentAtom = parent;
        std::memcpy(h.name, name, 4);
        h.x = x[slot][0];
        h.y = x[slot][1];
        h.z = x[slot][2];
        ++*count;
    };
    add(0, G.atomCount, " H  ");
    u32 k = 0;
    for (const SideChainHydrogen &s : SideChainHydrogensOf(G)) {
        char name[4];
        // k advances even when add skips the hydrogen, keeping later names aligned with their
        // slots.
        SideChainName(G, k++, name);
        add(s.parent, G.atomCount + s.offset, name);
    }
}

void CopyHtableIntoGroups(i16 layer) {
    LayerRecord &L = PDB[layer];
    for (u16 g = 0; L.groups && g < L.nbGroups; ++g) {
        GroupRecord &G = *L.groups[g];
        if (!KeepsTableHydrogens(G)) continue;
        f64(*x)[3] = G.coords();
        // Clearing must come first: the refill below takes a slot only while it is undefined.
        for (u32 s = G.atomCount; s < AtomsOf(G); ++s)
            x[s][0] = x[s][1] = x[s][2] = kUndefinedCoord;
    }
    for (u32 k = 0; L.hydrogens && k < L.nbHydrogens; ++k) {
        const HydrogenRecord &h = L.hydrogens[k];
        if (h.group >= L.nbGroups) continue;
        GroupRecord &G = *L.groups[h.group];
        if (!KeepsTableHydrogens(G)) continue;
        f64(*x)[3] = G.coords();
        // AtomsOf(G) stands for "no slot found" and is tested before the write.
        u32 slot = AtomsOf(G);
        if (h.parentAtom == 0) {
            slot = G.atomCount;
        } else {
            for (const SideChainHydrogen &s : SideChainHydrogensOf(G)) {
                const u32 c = G.atomCount + s.offset;
                // Hydrogens sharing a parent fill its slots in table order: for K, three records
                // with parent 8 land at atomCount + 1, + 2 and + 3, and a fourth is dropped.
                if (s.parent == h.parentAtom && c < AtomsOf(G) && IsUndefinedCoord(x[c])) {
                    slot = c;
                    break;
                }
            }
        }
        if (slot >= AtomsOf(G)) continue;
        x[slot][0] = h.x;
        x[slot][1] = h.y;
        x[slot][2] = h.z;
    }
}

} // namespace ormex
