// Property selections over the groups of a range of layers.
#include "model/select_property.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "model/geometry.h"
#include "model/records.h"
#include "model/torsion.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Applies a test to every group of the range: qualifying groups are selected; with add 0
// the others are cleared.
template <typename Test> void SelectWhere(i16 fromLayer, i16 toLayer, u8 add, Test qualifies) {
    // The counter is wider than the i16 bounds, so the loop also ends when toLayer is 32767.
    // Indices outside the layer table are skipped one by one, so a range that is partly outside
    // still handles its valid layers.
    for (i32 l = fromLayer; l <= toLayer; ++l) {
        if (l < 0 || l >= kMaxLayers) continue;
        LayerRecord &L = PDB[l];
        if (!L.groups) continue;
        for (u32 g = 0; g < L.nbGroups; ++g) {
            // A null slot is passed over but still counts in g, so the index given to the test is
            // the real position in the group table.
            GroupRecord *G = L.groups[g];
            if (!G) continue;
            // The test runs exactly once per existing group, layer by layer in ascending order.
            // SelectChain counts inside its test and SelectResiduesWastingHBondPower caches per
            // layer, so both depend on this.
            if (qualifies(static_cast<i16>(l), g, *G))
                G->flags |= kGroupSelected;
            else if (!add)
                G->flags &= ~static_cast<u32>(kGroupSelected);
        }
    }
}

void SelectClass(i16 fromLayer, i16 toLayer, u8 add, ResidueClass c) {
    SelectWhere(fromLayer, toLayer, add,
                [c](i16, u32, const GroupRecord &G) { return ResidueClassOf(G.kind) == c; });
}

// Unlike SelectWhere this can only clear the selection bit: groups that fail the test keep
// whatever state they had.
void DeselectWhere(i16 fromLayer, i16 toLayer, bool (*test)(const GroupRecord &)) {
    for (i32 l = fromLayer; l <= toLayer; ++l) {
        if (l < 0 || l >= kMaxLayers || !PDB[l].groups) continue;
        for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
            GroupRecord *G = PDB[l].groups[g];
            if (G && test(*G)) G->flags &= ~static_cast<u32>(kGroupSelected);
        }
    }
}

// Slots count from 0, so a caller that reads coords()[2] must ask for 3.
bool HasSlots(const GroupRecord &G, u16 n) {
    return G.atomCount >= n;
}

} // namespace

// The match is case-sensitive, which keeps the lower-case nucleotide kinds apart from amino acids:
// 'c' falls to the default, while 'C' is non-polar.
ResidueClass ResidueClassOf(u8 kind) {
    switch (kind) {
    case 'D':
    case 'E':
        return kClassAcidic;
    case 'H':
    case 'K':
    case 'R':
        return kClassBasic;
    case 'N':
    case 'Q':
    case 'S':
    case 'T':
    case 'Y':
        return kClassPolar;
    case 'A':
    case 'C':
    case 'F':
    case 'G':
    case 'I':
    case 'L':
    case 'M':
    case 'P':
    case 'V':
    case 'W':
        return kClassNonPolar;
    default:
        return kClassNone;
    }
}

void SelectAcidic(i16 f, i16 t, u8 add) {
    SelectClass(f, t, add, kClassAcidic);
}
void SelectBasic(i16 f, i16 t, u8 add) {
    SelectClass(f, t, add, kClassBasic);
}
void SelectPolar(i16 f, i16 t, u8 add) {
    SelectClass(f, t, add, kClassPolar);
}
void SelectNonPolar(i16 f, i16 t, u8 add) {
    SelectClass(f, t, add, kClassNonPolar);
}

void SelectGroupsKind(i16 f, i16 t, u8 kind, u8 add) {
    SelectWhere(f, t, add, [kind](i16, u32, const GroupRecord &G) { return G.kind == kind; });
}

void SelectGroupsKindRange(i16 f, i16 t, i8 low, i8 high, u8 add) {
    // Both sides are widened to int before comparing. A negative low therefore acts like 0, and a
    // kind byte above 127 is never selected because high cannot exceed 127.
    SelectWhere(f, t, add, [low, high](i16, u32, const GroupRecord &G) {
        return static_cast<int>(low) <= static_cast<int>(G.kind) &&
               static_cast<int>(G.kind) <= static_cast<int>(high);
    });
}

void SelectGroupsByName(i16 f, i16 t, const char *name, u8 add) {
    // strncmp needs valid pointers, so a null name is replaced by an empty text. With three
    // characters compared, "AL" does not match "ALA", but "ALAX" does.
    const char *n = name ? name : "";
    SelectWhere(f, t, add,
                [n](i16, u32, const GroupRecord &G) { return std::strncmp(G.name, n, 3) == 0; });
}

void SelectSolvent(i16 f, i16 t, u8 add) {
    SelectWhere(f, t, add,
                [](i16, u32, const GroupRecord &G) { return (G.flags & kGroupSolvent) != 0; });
}

void SelectReconstructed(i16 f, i16 t, u8 add) {
    SelectWhere(f, t, add, [](i16, u32, const GroupRecord &G) {
        return (G.flags & kGroupSideIncomplete) != 0;
    });
}

void SelectSSbonds(i16 f, i16 t, u8 add) {
    SelectWhere(f, t, add,
                [](i16, u32, const GroupRecord &G) { return (G.flags & kGroupDisulfide) != 0; });
}

// The layer index is used unchecked, so callers must pass a valid one; SelectWhere does. The value
// 999.999 stands for "no torsion" and lies far above any angle in degrees, so a less-than test
// against a normal cut-off rejects it.
f64 PeptideOmegaValue(i16 layer, u32 g) {
    const LayerRecord &L = PDB[layer];
    if (g == 0 || g >= L.nbGroups) return 999.999;
    const GroupRecord *P = L.groups[g - 1];
    const GroupRecord *G = L.groups[g];
    // The torsion needs CA and C of the previous group (slots 1 and 2, hence 3 slots) and N and CA
    // of this one (slots 0 and 1, hence 2).
    if (!P || !G || !(G->flags & kGroupBondedPrev) || !HasSlots(*P, 3) || !HasSlots(*G, 2))
        return 999.999;
    const f64 *ca0 = P->coords()[1];
    const f64 *c0 = P->coords()[2];
    const f64 *n1 = G->coords()[0];
    const f64 *ca1 = G->coords()[1];
    if (IsUndefinedCoord(ca0) || IsUndefinedCoord(c0) || IsUndefinedCoord(n1) ||
        IsUndefinedCoord(ca1))
        return 999.999;
    const f64 w = torchk(ca0[0], ca0[1], ca0[2], c0[0], c0[1], c0[2], n1[0], n1[1], n1[2], ca1[0],
                         ca1[1], ca1[2]);
    // The sign is dropped because trans lies near both 180 and -180: -170 becomes 170. A NaN
    // becomes the "no torsion" value, so callers never receive one.
    return std::isnan(w) ? 999.999 : std::fabs(w);
}

void SelectNonTransAA(i16 f, i16 t, u8 add) {
    // With a cut-off of 150, an omega of -170 gives 170 and is not selected, while 10 is. A group
    // without a measurable peptide bond gives 999.999 and is treated as not qualifying, so add 0
    // clears it.
    SelectWhere(f, t, add, [](i16 l, u32 g, const GroupRecord &) {
        return gNonTransCutoff > PeptideOmegaValue(l, g);
    });
}

void SelectResiduesWastingHBondPower(i16 f, i16 t, u8 add) {
    // The groups with a side-chain atom (slot 4 on) in the H-bond list, one pass over the
    // list per layer.
    i16 listedLayer = -1;
    // One flag per group of the layer held in listedLayer. It is rebuilt at the first polar group
    // of each new layer; the starting value -1 matches no layer, since SelectWhere skips negative
    // indices.
    std::vector<bool> bonded;
    SelectWhere(f, t, add, [&](i16 l, u32 g, const GroupRecord &G) {
        if (!(G.flags & kGroupPolar)) return false;
        if (l != listedLayer) {
            listedLayer = l;
            const LayerRecord &L = PDB[l];
            bonded.assign(L.nbGroups, false);
            // Both ends of a bond are marked independently: donor atom 0 with acceptor atom 6
            // marks only the acceptor's group. Group numbers beyond the layer's count are ignored.
            // Without a list nothing is marked, so every polar group qualifies.
            for (u32 i = 0; L.hbonds && i < L.nbHbonds; ++i) {
                const HBondRecord &h = L.hbonds[i];
                if (h.acceptorAtom >= 4 && h.acceptorGroup < bonded.size())
                    bonded[h.acceptorGroup] = true;
                if (h.donorAtom >= 4 && h.donorGroup < bonded.size()) bonded[h.donorGroup] = true;
            }
        }
        return !bonded[g];
    });
}

void DeSelectSolvent(i16 f, i16 t) {
    DeselectWhere(f, t, [](const GroupRecord &G) { return (G.flags & kGroupSolvent) != 0; });
}

void DeSelectHet(i16 f, i16 t) {
    DeselectWhere(f, t, [](const GroupRecord &G) { return G.kind == kKindHetero; });
}

i32 SelectChain(i16 layer, u8 chain) {
    i32 n = 0;
    SelectWhere(layer, layer, 0, [chain, &n](i16, u32, const GroupRecord &G) {
        // Comparing as unsigned bytes keeps chain ids above 127 equal to the u8 argument even
        // where the stored character is signed.
        const bool hit = static_cast<u8>(G.chain) == chain;
        n += hit ? 1 : 0;
        return hit;
    });
    return n;
}

i32 DoSelectChainBreaks(i16 layer) {
    if (layer < 0 || layer >= kMaxLayers) return 0;
    LayerRecord &L = PDB[layer];
    if (!L.groups) return 0;
    // Clearing is a separate pass because a group can belong to two breaks. Breaks between 4 and 5
    // and between 5 and 6 select 4, 5 and 6 and return 2; clearing inside the loop below could
    // undo a mark just set.
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g]) L.groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
    i32 breaks = 0;
    for (u32 i = 1; i < L.nbGroups; ++i) {
        GroupRecord *P = L.groups[i - 1];
        GroupRecord *G = L.groups[i];
        // A change of chain, a group that is not an amino acid or an empty slot ends the
        // comparison without counting as a break.
        if (!P || !G || !IsAminoAcidKind(P->kind) || !IsAminoAcidKind(G->kind) ||
            P->chain != G->chain)
            continue;
        // C is slot 2 of the first group and N slot 0 of the second. A pair lacking either slot is
        // skipped, whereas a slot that exists with undefined coordinates counts as a break.
        if (!HasSlots(*P, 3) || !HasSlots(*G, 1)) continue;
        // The limit is compared as a squared distance, 9.0 for 3 A, which saves a square root. A
        // normal peptide bond of about 1.33 A gives roughly 1.8; exactly 3 A is still no break.
        const f64 *c = P->coords()[2];
        const f64 *n = G->coords()[0];
        // An undefined C or N makes the distance huge: a break.
        const bool gap = IsUndefinedCoord(c) || IsUndefinedCoord(n) || Dist2(c, n) > 9.0;
        if (!gap) continue;
        P->flags |= kGroupSelected;
        G->flags |= kGroupSelected;
        ++breaks;
    }
    return breaks;
}

} // namespace ormex
