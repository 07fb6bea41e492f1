// Copying groups between layers, linking residues, explicit bonds, removing non-polar
// hydrogens and the random moves of Shake.
#include "model/structure_edit.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/alerts.h"
#include "core/redraw.h"
#include "model/layers.h"
#include "model/pdb_reader.h"
#include "model/records.h"
#include "model/torsion.h"

namespace ormex {

namespace {

// Returns null for a bad layer, a missing table or an index past the end; the entry itself may
// also be null, so callers test the result. g is 32 bits wide so that a caller can pass a 16-bit
// index plus one without wrapping to group 0.
GroupRecord *GroupOf(i16 layer, u32 g) {
    if (!LayerIndexValid(layer)) return nullptr;
    const LayerRecord &L = PDB[layer];
    return L.groups && g < L.nbGroups ? L.groups[g] : nullptr;
}

// Removes record i of a group's bond list; a list left empty is freed.
void RemoveBondRecord(GroupRecord &G, u32 i) {
    // Closes the gap in order: removing record 1 of a, b, c, d leaves a, c, d. The caller passes i
    // below bondCount, and k + 1 on the left avoids subtracting from an unsigned count.
    for (u32 k = i; k + 1 < G.bondCount; ++k)
        G.bonds[k] = G.bonds[k + 1];
    --G.bondCount;
    // With pointer and capacity both reset, a later AddBond sees a full list and grows it from
    // null through realloc.
    if (G.bondCount == 0) {
        std::free(G.bonds);
        G.bonds = nullptr;
        G.bondCapacity = 0;
    }
}

// Index of the first record of G's list, from `start` on, from atom a to atom pa of group pg.
int FindBond(const GroupRecord &G, u16 a, u16 pg, u16 pa, u32 start) {
    // Looks in one direction only. A bond is stored in just one of the two groups' lists, so
    // callers that want it whichever way it was stored search again with the ends swapped.
    for (u32 k = start; G.bonds && k < G.bondCount; ++k)
        if (G.bonds[k].atom == a && G.bonds[k].partnerGroup == pg && G.bonds[k].partnerAtom == pa)
            return static_cast<int>(k);
    return -1;
}

constexpr u32 kTerminalPseudo = kGroupHHT | kGroupOXT;

} // namespace

// ---------------------------------------------------------------- copying groups
i32 DoPasteHet(i16 dest, i16 src, u16 group) {
    const GroupRecord *S = GroupOf(src, group);
    if (!S || !LayerIndexValid(dest) || !PDB[dest].groups) return 1;
    LayerRecord &D = PDB[dest];
    const u16 n = D.nbGroups;
    // The new group's index is n, and kNone16 is reserved for "none", so a layer that has reached
    // that count takes no more. Growing comes before the source atom table is read, because src
    // and dest may be the same layer.
    if (n == kNone16 || !EnsureGroupCapacity(dest, n)) return 1;
    const AtomRecord *SA = PDB[src].atoms ? PDB[src].atoms[group] : nullptr;
    const u32 slots = S->atomCount;

    // At least one slot is requested even for an empty group, since an allocation of zero bytes
    // may return null and would then be taken for lack of memory.
    GroupRecord *G = NewGroupRecord(slots > 0 ? slots : 1);
    auto *A = static_cast<AtomRecord *>(std::calloc(slots > 0 ? slots : 1, sizeof(AtomRecord)));
    std::vector<BondRecord> inner;
    for (u32 b = 0; S->bonds && b < S->bondCount; ++b)
        if (S->bonds[b].partnerGroup == group) {
            // Atom slots keep their numbers in the copy, so only the partner group needs rewriting
            // to n. Bonds that lead to other groups are left out.
            inner.push_back(S->bonds[b]);
            inner.back().partnerGroup = n;
        }
    BondRecord *bonds = nullptr;
    if (!inner.empty())
        bonds = static_cast<BondRecord *>(std::malloc(inner.size() * sizeof(BondRecord)));
    // Everything is allocated before the destination's group entries, count or chain table change,
    // so running out of memory adds no half-made group.
    if (!G || !A || (!inner.empty() && !bonds)) {
        std::free(G);
        std::free(A);
        std::free(bonds);
        return 9999;
    }
    std::memcpy(G->coords(), S->coords(), slots * 3 * sizeof(f64));
    if (SA) std::memcpy(A, SA, slots * sizeof(AtomRecord));
    for (u32 a = 0; a < slots; ++a)
        A[a].exclusions = nullptr; // the copy's force-field lists are its own, made later
    const u32 background = BackgroundColorIndex();
    G->sideColor = G->backboneColor = G->ribbonColor = G->surfaceColor = background;
    G->labelColor = LabelColorIndex();
    // The flags are set afresh rather than copied: the copy is not selected, and it has neither
    // kGroupBondedNext nor kGroupBondedPrev, so it starts unlinked from its neighbours.
    G->flags = kGroupShown | kGroupSideChainShown | kGroupPolar;
    G->kind = S->kind;
    std::memcpy(G->name, S->name, sizeof G->name);
    G->chain = S->chain;
    std::memcpy(G->resNum, S->resNum, sizeof G->resNum);
    G->atomCount = static_cast<u16>(slots);
    G->codon = S->codon;
    if (bonds) {
        std::memcpy(bonds, inner.data(), inner.size() * sizeof(BondRecord));
        G->bonds = bonds;
        G->bondCount = G->bondCapacity = static_cast<u16>(inner.size());
    }
    const GroupRecord *before = n > 0 ? D.groups[n - 1] : nullptr;
    // The copy takes the alignment column after the last group's, or none if that group has none.
    // If the last group is in column 41 the copy gets 42, and alignLength is raised to 43 if it
    // was shorter.
    G->alignColumn = (!before || before->alignColumn == kNone16)
                         ? kNone16
                         : static_cast<u16>(before->alignColumn + 1);
    D.groups[n] = G;
    D.atoms[n] = A;
    D.nbGroups = static_cast<u16>(n + 1);
    if (G->alignColumn != kNone16 && D.alignLength <= G->alignColumn)
        D.alignLength = static_cast<u16>(G->alignColumn + 1);
    D.flags |= kLayerRecomputeH | kLayerRebuildTopology;
    D.flags &= ~static_cast<u32>(kLayerNothin);
    if (D.chains) {
        // the chain table ends at the new count; a copy of another chain starts a chain
        if (before && before->chain != G->chain) {
            // Room for the present chains, the new one and the end entry: with 2 chains, 4 entries
            // are needed, the new chain going to index 2 and the end entry to index 3.
            auto *grown = static_cast<ChainEntry *>(
                std::realloc(D.chains, (D.nbChains + 2u) * sizeof(ChainEntry)));
            if (grown) {
                D.chains = grown;
                D.chains[D.nbChains++] = {n, kNone16};
            }
        }
        // Rewritten for every copy, also when no chain was added, because the end entry holds the
        // group count, which has just grown.
        D.chains[D.nbChains] = {D.nbGroups, kNone16};
    }
    gRedrawControlWhichLayer = dest;
    gRedrawControlWhichGroup = kNone16;
    gMustRedrawWindow |= 0x2F;
    return 0;
}

u16 TransferHETATM(i16 dest, i16 src) {
    if (!LayerIndexValid(src) || !PDB[src].groups) return 0;
    // copying a layer onto itself appends: only the groups it had at the start are read
    const u32 count = PDB[src].nbGroups;
    u16 copied = 0;
    for (u32 g = 0; g < count; ++g) {
        // The group table is looked up again on each pass, as DoPasteHet may have moved it when
        // src and dest are the same layer.
        const GroupRecord *G = PDB[src].groups[g];
        if (!G || !(G->flags & kGroupSelected)) continue;
        if (DoPasteHet(dest, src, static_cast<u16>(g)) != 0) {
            ShowMessage("Sorry: Can't transfer HETATM", 0);
            break;
        }
        ++copied;
    }
    return copied;
}

// ---------------------------------------------------------------- linking residues
bool LigateWouldLink(i16 layer, u16 g) {
    const GroupRecord *G = GroupOf(layer, g);
    const GroupRecord *N = GroupOf(layer, static_cast<u32>(g) + 1);
    if (!G || !N) return false;
    // The link follows table order within one chain, so the last group of the table has no partner
    // and was turned away by the null test above.
    if (N->chain != G->chain || N->kind > 'Y' || (N->flags & kTerminalPseudo)) return false;
    // One missing flag is enough: a pair linked from one side only still counts, and DoLigate then
    // completes it.
    return !(G->flags & kGroupBondedNext) || !(N->flags & kGroupBondedPrev);
}

void DoLigate(i16 layer, u16 g, u8 rebuildOxygen) {
    if (!LigateWouldLink(layer, g)) return;
    // LigateWouldLink has already shown that both groups exist, so neither lookup can give null
    // here.
    GroupOf(layer, g)->flags |= kGroupBondedNext;
    GroupOf(layer, static_cast<u32>(g) + 1)->flags |= kGroupBondedPrev;
    PDB[layer].flags &= ~static_cast<u32>(kLayerNothin);
    if (rebuildOxygen) {
        f64 out[3];
        fixOxygen(out, layer, g);
    }
}

// ---------------------------------------------------------------- explicit bonds
u32 AddBond(i16 layer, u16 gA, u16 aA, u16 gB, u16 aB) {
    GroupRecord *A = GroupOf(layer, gA);
    GroupRecord *B = GroupOf(layer, gB);
    if (!A || !B || aA >= AtomsOf(*A) || aB >= AtomsOf(*B)) return 0;
    if (gA == gB && aA == aB) return 0; // an atom is not bonded to itself
    // Both lists are searched because the bond may have been added from the other end; a second
    // record would make one bond appear twice.
    if (FindBond(*A, aA, gB, aB, 0) >= 0 || FindBond(*B, aB, gA, aA, 0) >= 0) return 0;
    if (A->bondCount >= A->bondCapacity) {
        if (A->bondCapacity >= kNone16 - 1) return 1;
        // The list grows by one record at a time. The result of realloc goes to a separate pointer
        // so that on failure the old list stays owned by the group.
        const u32 want = A->bondCount + 1u;
        auto *grown = static_cast<BondRecord *>(std::realloc(A->bonds, want * sizeof(BondRecord)));
        if (!grown) return 1;
        A->bonds = grown;
        A->bondCapacity = static_cast<u16>(want);
    }
    A->bonds[A->bondCount++] = BondRecord{aA, aB, gB, 0, 0};
    PDB[layer].flags |= kLayerRebuildTopology;
    PDB[layer].flags &= ~static_cast<u32>(kLayerNothin);
    return 0;
}

bool HasBond(i16 layer, u16 gA, u16 aA, u16 gB, u16 aB) {
    const GroupRecord *A = GroupOf(layer, gA);
    const GroupRecord *B = GroupOf(layer, gB);
    return A && B && (FindBond(*A, aA, gB, aB, 0) >= 0 || FindBond(*B, aB, gA, aA, 0) >= 0);
}

void DoDestroyBond(i16 layer, u16 gA, i16 aA, u16 gB, i16 aB, u16 start) {
    GroupRecord *A = GroupOf(layer, gA);
    GroupRecord *B = GroupOf(layer, gB);
    // Requested before any test, so the graphic window is redrawn even when no bond is found.
    gMustRedrawWindow |= kRedrawGraphic;
    if (!A || !B) return;
    const u16 a = static_cast<u16>(aA), b = static_cast<u16>(aB);
    const int i = FindBond(*A, a, gB, b, start);
    bool changed = false;
    if (i >= 0) {
        RemoveBondRecord(*A, static_cast<u32>(i));
        changed = true;
    }
    if (A->bondCount > 0 || i < 0) {
        // This search runs after the first removal on purpose: gA and gB may be the same group,
        // and the records behind the removed one have then moved down.
        const int k = FindBond(*B, b, gA, a, start);
        if (k >= 0) {
            RemoveBondRecord(*B, static_cast<u32>(k));
            changed = true;
        }
    }
    if (changed) {
        PDB[layer].flags |= kLayerRebuildTopology;
        PDB[layer].flags &= ~static_cast<u32>(kLayerNothin);
    }
}

// ---------------------------------------------------------------- hydrogens
void DoRemoveNonPolarH(i16 layer) {
    if (!LayerIndexValid(layer)) return;
    LayerRecord &L = PDB[layer];
    if (!L.hydrogens) return;
    constexpr u32 kGone = 0xFFFFFFFFu;
    // Maps old hydrogen indices to new ones. For parents C, N, C, O it becomes gone, 0, gone, 1,
    // so an H-bond whose donor was hydrogen 3 now names hydrogen 1.
    std::vector<u32> to(L.nbHydrogens, kGone);
    u32 kept = 0;
    for (u32 k = 0; k < L.nbHydrogens; ++k) {
        const HydrogenRecord &h = L.hydrogens[k];
        const GroupRecord *G = h.group < L.nbGroups ? L.groups[h.group] : nullptr;
        const AtomRecord *A = G && L.atoms ? L.atoms[h.group] : nullptr;
        // A hydrogen whose parent group or atom cannot be found gets element 0 instead of an
        // out-of-range read.
        const u16 element = A && h.parentAtom < AtomsOf(*G) ? A[h.parentAtom].element : 0;
        const char c = element < kNbElements ? periodicTable[element].symbol[0] : 0;
        if (c != 'N' && c != 'O' && c != 'S') continue;
        to[k] = kept;
        // Compacting in place works because kept never exceeds k, so no entry is overwritten
        // before it has been read.
        L.hydrogens[kept++] = h;
    }
    const bool changed = kept != L.nbHydrogens;
    L.nbHydrogens = kept;
    // H-bonds that start at a removed hydrogen go; the others follow the table
    u32 hb = 0;
    for (u32 k = 0; L.hbonds && k < L.nbHbonds; ++k) {
        HBondRecord r = L.hbonds[k];
        // Only for these records is donorAtom an index into the hydrogen table; the others are
        // kept unchanged.
        if (r.donorIsHydrogen) {
            if (r.donorAtom >= to.size() || to[r.donorAtom] == kGone) continue;
            r.donorAtom = to[r.donorAtom];
        }
        L.hbonds[hb++] = r;
    }
    L.nbHbonds = static_cast<u16>(hb);
    // An empty table is freed here rather than passed to realloc, whose behaviour for size 0
    // varies between libraries.
    if (kept == 0) {
        std::free(L.hydrogens);
        L.hydrogens = nullptr;
        L.hydrogenCapacity = 0;
    } else if (kept < L.hydrogenCapacity) {
        auto *shrunk =
            static_cast<HydrogenRecord *>(std::realloc(L.hydrogens, kept * sizeof(HydrogenRecord)));
        if (shrunk) {
            L.hydrogens = shrunk;
            L.hydrogenCapacity = kept;
        }
    }
    if (changed) L.flags &= ~static_cast<u32>(kLayerNothin);
    L.flags |= kLayerRecomputeH;
}

// ---------------------------------------------------------------- random moves
f64 ShakeRandom::Next() {
    // Schrage's method keeps every product within 32 bits
    i32 k = s1 / 53668;
    // 2147483563 = 40014 * 53668 + 12211, so this equals 40014 * s1 modulo 2147483563; a negative
    // result is brought back into range by adding the modulus once. The second state works
    // likewise with 2147483399 = 40692 * 52774 + 3791.
    s1 = 40014 * (s1 - k * 53668) - k * 12211;
    if (s1 < 0) s1 += 2147483563;
    k = s2 / 52774;
    s2 = 40692 * (s2 - k * 52774) - k * 3791;
    if (s2 < 0) s2 += 2147483399;
    i32 z = s1 - s2;
    // Keeps z between 1 and 2147483562, so neither end of the interval is reached. The first call
    // gives s1 = 496773810 and s2 = 904054164; their difference, -407280354, becomes 1740203208,
    // and the result is about 0.3103.
    if (z < 1) z += 2147483562;
    return z / 2147483563.0 - 0.5;
}

namespace {
void MoveBy(ShakeRandom &r, f64 d, f64 &x, f64 &y, f64 &z) {
    // Three draws are used on every call, in this fixed order, even if the point then stays put.
    const f64 u1 = r.Next(), u2 = r.Next(), u3 = r.Next();
    const f64 len = std::sqrt(u1 * u1 + u2 * u2 + u3 * u3);
    if (len <= 0) return;
    // Dividing by the length makes the step exactly d long: draws 0.3, 0 and 0.4 have length 0.5,
    // so d = 0.2 moves the point by 0.12, 0 and 0.16.
    x += d * u1 / len;
    y += d * u2 / len;
    z += d * u3 / len;
}
} // namespace

void Shake(i16 layer, f64 displacement) {
    if (!LayerIndexValid(layer) || !PDB[layer].groups) return;
    LayerRecord &L = PDB[layer];
    // A fresh generator on each call makes the moves repeatable: the same selection in the same
    // layer gets the same vectors. Unselected groups draw nothing, so changing the selection
    // changes the vectors of the groups after them.
    ShakeRandom r;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        if (!G || !(G->flags & kGroupSelected)) continue;
        for (u32 a = 0; a < G->atomCount; ++a) {
            f64 *p = G->coords()[a];
            // an unknown position draws its numbers too, and stays unknown
            f64 x = p[0], y = p[1], z = p[2];
            MoveBy(r, displacement, x, y, z);
            if (!IsUndefinedCoord(p)) p[0] = x, p[1] = y, p[2] = z;
        }
    }
    for (u32 k = 0; L.hydrogens && k < L.nbHydrogens; ++k) {
        HydrogenRecord &h = L.hydrogens[k];
        const GroupRecord *G = h.group < L.nbGroups ? L.groups[h.group] : nullptr;
        if (!G || !(G->flags & kGroupSelected)) continue;
        // Each hydrogen gets a vector of its own, not its parent's, so the distance between the
        // two changes as well.
        MoveBy(r, displacement, h.x, h.y, h.z);
    }
    L.flags &= ~static_cast<u32>(kLayerNothin);
}

} // namespace ormex
