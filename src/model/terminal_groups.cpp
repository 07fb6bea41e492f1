// Adding and re-placing the terminal pseudo-groups HHT and OXT.
#include "model/terminal_groups.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/redraw.h"
#include "model/geometry.h"
#include "model/layers.h"
#include "model/pdb_reader.h"
#include "model/records.h"

namespace ormex {

namespace {

// Flags a pseudo-group takes from its residue (shown, label, dots, side chain incomplete,
// accessible dots, surface); never the selection.
constexpr u32 kInheritedFlags = 0x1 | 0x4 | 0x8 | 0x2000 | 0x8000 | 0x40000;
// Column of a group outside the alignment. It is tested apart from the range tests because 65535
// passes any "at least fromColumn" comparison, and adding 1 to it in a u16 would wrap to column 0.
constexpr u16 kNotPlaced = 65535;

bool NameIs(const GroupRecord *G, const char *n) {
    return std::strncmp(G->name, n, 3) == 0 && G->name[3] == 0;
}

} // namespace

void PlaceAtomC(f64 out[3], const f64 a[3], const f64 b[3], const f64 c[3], f64 length, f64 angle,
                f64 torsion) {
    if (IsUndefinedCoord(a) || IsUndefinedCoord(b) || IsUndefinedCoord(c)) {
        out[0] = out[1] = out[2] = kUndefinedCoord;
        return;
    }
    const auto p =
        AddAtomC(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], length, angle, torsion);
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
}

void PlaceHHT(GroupRecord *H, const GroupRecord *R) {
    // Slots 0, 1 and 2 of R are read as N, CA and C. Both hydrogens sit 1.0 from N at 115 degrees
    // to CA; torsions 120 and 240 against C leave the third position of that spacing, torsion 0,
    // free. With too few slots in either group H keeps the coordinates it had.
    if (R->atomCount < 3 || H->atomCount < 2) return;
    const f64(*r)[3] = R->coords();
    PlaceAtomC(H->coords()[0], r[0], r[1], r[2], 1.0, 115.0, 120.0);
    PlaceAtomC(H->coords()[1], r[0], r[1], r[2], 1.0, 115.0, 240.0);
}

void PlaceOXT(GroupRecord *O, const GroupRecord *R) {
    if (R->atomCount < 4 || O->atomCount < 1) return;
    const f64(*r)[3] = R->coords();
    // The torsion is taken about C-O with CA as its far point, so 180 puts the new oxygen in the
    // plane of CA, C and O, on the side of the C-O line away from CA.
    PlaceAtomC(O->coords()[0], r[2], r[3], r[1], 1.229, 120.4, 180.0);
}

namespace {

// A pseudo-group of n atoms for residue R: name, chain, number, colours, flags, kind 'X'.
GroupRecord *NewPseudoGroup(const GroupRecord *R, const char *name, u32 n, u32 groupFlag,
                            AtomRecord **atoms) {
    GroupRecord *G = NewGroupRecord(n);
    AtomRecord *A = static_cast<AtomRecord *>(std::calloc(n, sizeof(AtomRecord)));
    if (!G || !A) {
        std::free(G);
        std::free(A);
        return nullptr;
    }
    std::snprintf(G->name, sizeof G->name, "%s", name);
    // atoi stops at the first non-digit, so only the number is carried over: a residue numbered
    // 52A gives 52.
    std::snprintf(G->resNum, sizeof G->resNum, "%-4d", std::atoi(R->resNum));
    G->chain = R->chain;
    G->kind = kKindUnknownAA;
    G->flags = (R->flags & kInheritedFlags) | kGroupPolar | groupFlag;
    G->sideColor = G->backboneColor = G->ribbonColor = G->surfaceColor = R->backboneColor;
    G->labelColor = LabelColorIndex();
    G->atomCount = static_cast<u16>(n);
    *atoms = A;
    return G;
}

void SetAtom(AtomRecord &a, const char *name, u16 element, f32 charge, u16 type) {
    std::memcpy(a.name, name, 4);
    a.name[4] = 0;
    a.element = element;
    a.bfactor = kBfactorUnknown;
    a.occupancy = 100;
    a.insertionCode = ' ';
    a.charge = charge;
    a.atomType = type;
    if (element == 8) a.flags = kAtomAcceptor;
}

// Adds delta to the alignment column of every amino acid of every layer whose column is at
// least fromColumn, and to the alignment length of those layers.
void ShiftColumnsRight(u16 delta, u16 fromColumn) {
    // The layers are walked together because they share one set of columns; shifting a single one
    // would slide it against the others. With delta 1 and fromColumn 5, columns 4, 5 and 7 become
    // 4, 6 and 8, which leaves 5 empty. A layer in which nothing moved keeps its length.
    for (i16 l = 0; l <= nbLayer; ++l) {
        LayerRecord &L = PDB[l];
        bool shifted = false;
        for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
            GroupRecord *G = L.groups[g];
            if (!G || !IsAminoAcidKind(G->kind) || G->alignColumn == kNotPlaced ||
                G->alignColumn < fromColumn)
                continue;
            G->alignColumn = static_cast<u16>(G->alignColumn + delta);
            shifted = true;
        }
        if (shifted) L.alignLength = static_cast<u16>(L.alignLength + delta);
    }
}

} // namespace

bool OpenGroupSlot(i16 layer, u16 i) {
    LayerRecord &L = PDB[layer];
    if (!EnsureGroupCapacity(layer, L.nbGroups)) return false;
    // Runs from the top down, so that a pointer is copied on before its slot is overwritten.
    for (u32 g = L.nbGroups; g > i; --g) {
        L.groups[g] = L.groups[g - 1];
        L.atoms[g] = L.atoms[g - 1];
    }
    L.groups[i] = nullptr;
    L.atoms[i] = nullptr;
    ++L.nbGroups;
    // Stored indices are raised to match the move: with i = 2, partner 1 stays and partner 2
    // becomes 3. The empty slot has no record and is passed over. 65535 stands for no disulfide
    // partner and must not be counted up, as it would wrap to 0.
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        if (!G) continue;
        for (u32 b = 0; b < G->bondCount; ++b)
            if (G->bonds[b].partnerGroup >= i) ++G->bonds[b].partnerGroup;
        if (G->ssPartner != 65535 && G->ssPartner >= i) ++G->ssPartner;
    }
    for (u32 v = 0; L.surfVertices && v < L.nbSurfaceVertices; ++v)
        if (L.surfVertices[v].group >= i) ++L.surfVertices[v].group;
    // what other subsystems keep about the later groups follows them one place up
    std::vector<u16> to(L.nbGroups - 1u);
    for (u32 g = 0; g < to.size(); ++g)
        to[g] = static_cast<u16>(g < i ? g : g + 1);
    TellGroupsMoved(layer, to.data(), static_cast<u16>(to.size()));
    return true;
}

void CloseGroupSlot(i16 layer, u16 i) {
    LayerRecord &L = PDB[layer];
    for (u32 g = i; g + 1 < L.nbGroups; ++g) {
        L.groups[g] = L.groups[g + 1];
        L.atoms[g] = L.atoms[g + 1];
    }
    --L.nbGroups;
    L.groups[L.nbGroups] = nullptr;
    L.atoms[L.nbGroups] = nullptr;
    // The remaining records are read without a null test, so slot i must have been the only empty
    // one. References to i itself are not changed; right after OpenGroupSlot there are none, since
    // it raised them to i + 1.
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        for (u32 b = 0; b < G->bondCount; ++b)
            if (G->bonds[b].partnerGroup > i) --G->bonds[b].partnerGroup;
        if (G->ssPartner != 65535 && G->ssPartner > i) --G->ssPartner;
    }
    for (u32 v = 0; L.surfVertices && v < L.nbSurfaceVertices; ++v)
        if (L.surfVertices[v].group > i) --L.surfVertices[v].group;
    std::vector<u16> to(L.nbGroups + 1u);
    // The map covers the old count, one more than now: five groups and i = 2 give 0, 1, kNone16,
    // 2, 3, where the marker says that group 2 is gone.
    for (u32 g = 0; g < to.size(); ++g)
        to[g] = static_cast<u16>(g < i ? g : g == i ? kNone16 : g - 1);
    TellGroupsMoved(layer, to.data(), static_cast<u16>(to.size()));
}

namespace {

void (*gAfterPseudoGroupsAdded)(i16 layer) = nullptr;

// The end of an adder: when it inserted pseudo-groups, what the frame installed (the chains
// of the modelling target linked again, the scroll ranges renewed); then the control panel
// is to show the current layer and the windows are redrawn. A scratch copy the program
// works on is shown nowhere and takes no part in the modelling: nothing follows it.
void ClosingRefreshes(i16 layer, bool inserted) {
    if (IsScratchLayer(layer)) return;
    if (inserted && gAfterPseudoGroupsAdded) gAfterPseudoGroupsAdded(layer);
    gRedrawControlWhichLayer = currentControlLayer;
    gRedrawControlWhichGroup = 65535;
    gMustRedrawWindow |= 0x27;
}

// Builds the HHT group at index i (free slot) for its residue at i + 1.
bool BuildHHT(i16 layer, u16 i) {
    LayerRecord &L = PDB[layer];
    // OpenGroupSlot has already moved the residue to i + 1 and left slot i null. The tables are
    // written only after the last allocation, so on failure the slot is still empty and
    // CloseGroupSlot can remove it.
    GroupRecord *R = L.groups[i + 1];
    AtomRecord *A = nullptr;
    GroupRecord *H = NewPseudoGroup(R, "HHT", 2, kGroupHHT, &A);
    if (!H) return false;
    SetAtom(A[0], " H1 ", 1, 0.248f, 18);
    SetAtom(A[1], " H2 ", 1, 0.248f, 18);
    // DoAddNH3 has shifted the residue one column to the right, so one less is the column it held
    // before: a residue from column 5 is now at 6 and the HHT gets 5.
    H->alignColumn =
        R->alignColumn == kNotPlaced ? kNotPlaced : static_cast<u16>(R->alignColumn - 1);
    auto *b = static_cast<BondRecord *>(std::calloc(2, sizeof(BondRecord)));
    if (!b) {
        std::free(H);
        std::free(A);
        return false;
    }
    b[0] = BondRecord{0, 0, static_cast<u16>(i + 1), 0, 0};
    b[1] = BondRecord{1, 0, static_cast<u16>(i + 1), 0, 0};
    H->bonds = b;
    H->bondCount = H->bondCapacity = 2;
    PlaceHHT(H, R);
    L.groups[i] = H;
    L.atoms[i] = A;
    L.flags |= kLayerRecomputeH | kLayerRebuildTopology;
    R->flags |= kGroupOwnsHHT;
    AtomRecord *RA = L.atoms[i + 1];
    if (R->atomCount >= 2) {
        RA[0].charge = -0.744f;
        RA[0].atomType = 7;
        RA[1].charge = 0.0f;
        // A glycine's CA keeps its CH2 type.
        RA[1].atomType = R->kind == 'G' ? 13 : 12;
    }
    return true;
}

} // namespace

i32 DoAddOXTinGroup(i16 layer, u16 group) {
    LayerRecord &L = PDB[layer];
    if (!L.groups || group == 0 || group >= L.groupCapacity || !L.groups[group - 1]) return -1;
    L.groups[group] = nullptr;
    L.atoms[group] = nullptr;
    GroupRecord *R = L.groups[group - 1];
    AtomRecord *A = nullptr;
    GroupRecord *O = NewPseudoGroup(R, "OXT", 1, kGroupOXT, &A);
    if (!O) return -1;
    auto *b = static_cast<BondRecord *>(std::calloc(1, sizeof(BondRecord)));
    if (!b) {
        std::free(O);
        std::free(A);
        return -1;
    }
    SetAtom(A[0], " O  ", 8, -0.36f, 2);
    O->alignColumn =
        R->alignColumn == kNotPlaced ? kNotPlaced : static_cast<u16>(R->alignColumn + 1);
    *b = BondRecord{0, 2, static_cast<u16>(group - 1), 0, 0};
    O->bonds = b;
    O->bondCount = O->bondCapacity = 1;
    PlaceOXT(O, R);
    L.groups[group] = O;
    L.atoms[group] = A;
    R->flags |= kGroupOwnsOXT;
    if (R->atomCount >= 4) {
        AtomRecord *RA = L.atoms[group - 1];
        // Both oxygens of the chain end now carry the same charge and type, and the three charges
        // cancel: 0.72 - 0.36 - 0.36 = 0.
        RA[2].charge = 0.72f;
        RA[2].atomType = 11;
        RA[3].charge = -0.36f;
        RA[3].atomType = 2;
    }
    // After OpenGroupSlot the count already covers this slot and stays as it is. For a slot just
    // past the end it is raised, from 10 to 11 when group is 10.
    if (L.nbGroups <= group) L.nbGroups = static_cast<u16>(group + 1);
    L.flags |= kLayerRecomputeH | kLayerRebuildTopology;
    return 0;
}

u32 DoAddNH3(i16 layer) {
    if (layer < 0 || layer > nbLayer) return 0;
    LayerRecord &L = PDB[layer];
    bool inserted = false;
    for (u32 i = 0; L.groups && i < L.nbGroups; ++i) {
        const GroupRecord *G = L.groups[i];
        // The name tests keep a repeated call from adding a second HHT, or one in front of a
        // pseudo-group, whose kind 'X' passes the first test.
        if (G->kind > 'Y' || (G->flags & kGroupBondedPrev) || G->kind == 'P' || NameIs(G, "HHT") ||
            NameIs(G, "OXT") || (i > 0 && NameIs(L.groups[i - 1], "HHT")))
            continue;
        if (!EnsureGroupCapacity(layer, L.nbGroups)) return 1;
        DestroyHandHbonds(layer);
        DestroyUserLabels(layer);
        const u16 column = G->alignColumn;
        if (column != kNotPlaced) ShiftColumnsRight(1, column);
        if (!OpenGroupSlot(layer, static_cast<u16>(i))) return 1;
        if (!BuildHHT(layer, static_cast<u16>(i))) {
            CloseGroupSlot(layer, static_cast<u16>(i));
            return 1;
        }
        if (column != kNotPlaced) ++L.alignLength;
        inserted = true;
        ++i; // the residue, now at i + 1, is done
    }
    ClosingRefreshes(layer, inserted);
    return 0;
}

u32 DoAddOXT(i16 layer) {
    if (layer < 0 || layer > nbLayer) return 0;
    LayerRecord &L = PDB[layer];
    bool inserted = false;
    // Here i is the slot after residue i - 1, so it runs up to nbGroups itself to reach the last
    // residue. After an insertion the next pass meets the new OXT and skips it by name.
    for (u32 i = 1; L.groups && i <= L.nbGroups; ++i) {
        const GroupRecord *R = L.groups[i - 1];
        if (R->kind > 'Y' || (R->flags & kGroupBondedNext) || NameIs(R, "OXT") ||
            NameIs(R, "HHT") || (i < L.nbGroups && NameIs(L.groups[i], "OXT")))
            continue;
        if (!EnsureGroupCapacity(layer, L.nbGroups)) return 1;
        DestroyHandHbonds(layer);
        DestroyUserLabels(layer);
        const u16 column = R->alignColumn;
        // The shift starts one column after the residue, which therefore stays where it is: a
        // residue at 7 keeps 7, and the OXT gets the freed column 8.
        if (i < L.nbGroups && column != kNotPlaced)
            ShiftColumnsRight(1, static_cast<u16>(column + 1));
        if (!OpenGroupSlot(layer, static_cast<u16>(i))) return 1;
        if (DoAddOXTinGroup(layer, static_cast<u16>(i)) != 0) {
            CloseGroupSlot(layer, static_cast<u16>(i));
            return 1;
        }
        if (column != kNotPlaced) ++L.alignLength;
        inserted = true;
    }
    ClosingRefreshes(layer, inserted);
    return 0;
}

void InstallPseudoGroupsAdded(void (*after)(i16 layer)) {
    gAfterPseudoGroupsAdded = after;
}

void UpdateOXTandHHTpositions(i16 layer) {
    LayerRecord &L = PDB[layer];
    for (u32 i = 0; L.groups && i < L.nbGroups; ++i) {
        GroupRecord *G = L.groups[i];
        // The residue is found by position alone, after an HHT and before an OXT; the index tests
        // cover a pseudo-group at the end or start of the table that has no such neighbour.
        if ((G->flags & kGroupHHT) && i + 1 < L.nbGroups)
            PlaceHHT(G, L.groups[i + 1]);
        else if ((G->flags & kGroupOXT) && i > 0)
            PlaceOXT(G, L.groups[i - 1]);
    }
}

} // namespace ormex
