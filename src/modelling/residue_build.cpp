// Building residues and waters into a layer.
#include "modelling/residue_build.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "core/redraw.h"
#include "model/clash.h"
#include "model/disulfide.h"
#include "model/geometry.h"
#include "model/hbond.h"
#include "model/layers.h"
#include "model/mutation_state.h"
#include "model/pdb_reader.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "model/selection.h"
#include "model/terminal_groups.h"
#include "model/torsion.h"
#include "modelling/density_refine.h"
#include "modelling/density_rotamer.h"
#include "modelling/placement.h"

namespace ormex {

namespace {

constexpr u16 kNotPlaced = 65535;
// Flags of a residue added by the tool: shown, side chain shown, selected, and bonded to
// the residue it was added to (0x100 before it, 0x80 after it).
constexpr u32 kAddedBeforeFlags = 0x113;
constexpr u32 kAddedAfterFlags = 0x93;
// Flags of an added water: shown, selected, solvent.
constexpr u32 kAddedWaterFlags = 0x20011;
constexpr f64 kWaterDistance = 2.6;

// What one kind of new group is made of.
struct KindShape {
    const char *name = nullptr; // three letters
    u8 code = 0;                // the group's kind code
    u32 slots = 0;
    u32 hydrogens = 0;
    int row = -1; // aaName row of an amino acid
};

bool ShapeOf(u8 kind, KindShape &k) {
    switch (kind) {
    case 'w':
        k = {"HOH", kKindHetero, 1, 0, -1};
        return true;
    case 'c':
        k = {"OXT", kKindUnknownAA, 1, 0, -1};
        return true;
    case 'n':
        k = {"HHT", kKindUnknownAA, 2, 0, -1};
        return true;
    default:
        break;
    }
    const int t = FindTemplateByCode(static_cast<char>(kind));
    if (t < 0) return false;
    const ResidueTemplate &T = aaName[t];
    k.name = nullptr;
    k.code = static_cast<u8>(T.code);
    k.slots = 4u + T.nbSideChain;
    k.hydrogens = T.nbHydrogens;
    k.row = t;
    return true;
}

// One new atom record: name (the second character upper-cased), element and donor and
// acceptor bits from the element and type letters, B-factor unknown, occupancy 1.00.
void SetNewAtom(AtomRecord &a, const char *name, u8 element, u8 type) {
    std::memset(&a, 0, sizeof a);
    std::memcpy(a.name, name, 4);
    a.name[4] = 0;
    if (a.name[1] >= 'a' && a.name[1] <= 'z') a.name[1] = static_cast<char>(a.name[1] - 32);
    a.element = FindElementSymbol(element, 0);
    UpdateDonorAcceptor(&a.flags, element, type);
    a.bfactor = kBfactorUnknown;
    a.occupancy = 100;
    a.insertionCode = ' ';
}

// Makes the group record and atom records of a new group at index `group` (an empty slot).
u32 NewGroup(i16 layer, u16 group, u8 kind, u8 chain, i32 number, u32 flags, u32 colour) {
    KindShape k;
    if (!ShapeOf(kind, k)) return kBuildUnknownKind;
    LayerRecord &L = PDB[layer];
    const u32 entries = k.slots + k.hydrogens;
    GroupRecord *G = NewGroupRecord(entries);
    auto *A = static_cast<AtomRecord *>(std::calloc(entries, sizeof(AtomRecord)));
    if (!G || !A) {
        std::free(G);
        std::free(A);
        L.groups[group] = nullptr;
        L.atoms[group] = nullptr;
        return kBuildNoMemory;
    }
    G->sideColor = G->backboneColor = G->ribbonColor = G->surfaceColor = colour;
    G->labelColor = LabelColorIndex();
    G->flags = flags | kGroupSideIncomplete;
    G->atomCount = static_cast<u16>(k.slots);
    G->alignColumn = group;
    G->topology = kNoTopology;
    G->extraHydrogens = static_cast<u16>(k.hydrogens);
    G->ssPartner = kNone16;
    G->codon = kCodonUnknown;
    std::snprintf(G->resNum, sizeof G->resNum, "%-4d", number);
    G->chain = static_cast<char>(chain);
    G->kind = k.code;
    f64(*xyz)[3] = G->coords();
    if (k.row < 0) {
        std::snprintf(G->name, sizeof G->name, "%s", k.name);
        if (kind == 'n') {
            SetNewAtom(A[0], " H1 ", 'H', ' ');
            SetNewAtom(A[1], " H2 ", 'H', ' ');
        } else {
            // A water's oxygen gives and takes H-bonds, as a loaded water's does.
            SetNewAtom(A[0], " O  ", 'O', kind == 'w' ? '_' : ' ');
        }
    } else {
        const ResidueTemplate &T = aaName[k.row];
        std::memcpy(G->name, T.name, 3);
        G->name[3] = 0;
        if (T.polar) G->flags |= kGroupPolar;
        if (T.code == 'G') G->flags &= ~static_cast<u32>(kGroupSideIncomplete);
        SetNewAtom(A[0], " N  ", 'N', ' ');
        SetNewAtom(A[1], " CA ", 'C', T.nbSideChain == 0 ? '2' : 'H');
        SetNewAtom(A[2], " C  ", 'C', ' ');
        SetNewAtom(A[3], " O  ", 'O', ' ');
        for (u32 j = 0; j < static_cast<u32>(T.nbSideChain + T.nbHydrogens); ++j) {
            SetNewAtom(A[4 + j], T.atoms[j], static_cast<u8>(T.atoms[j][4]),
                       static_cast<u8>(T.atoms[j][5]));
            xyz[4 + j][0] = xyz[4 + j][1] = xyz[4 + j][2] = kUndefinedCoord;
        }
    }
    L.groups[group] = G;
    L.atoms[group] = A;
    return kBuildDone;
}

// The residue building finishes the same way whichever side it was built on: a mutation in
// progress on this layer follows its group, disulfides are found again, and hydrogens and
// topology are stale.
void FinishNewGroup(i16 layer, u16 group, bool followMutation) {
    if (followMutation && gMutateInProgress && gMutation.layer == layer && gMutation.group >= group)
        ++gMutation.group;
    UpdateSSbonds(layer);
    PDB[layer].flags |= kLayerRecomputeH | kLayerRebuildTopology;
}

bool HasBackbone(const GroupRecord *G) {
    if (!G || G->atomCount < 3 || !IsAminoAcidKind(G->kind)) return false;
    for (int s = 0; s < 3; ++s)
        if (IsUndefinedCoord(G->coords()[s])) return false;
    return true;
}

// N, CA, C, O of a residue that follows the residue whose slots are p: psi of p (the
// torsion N-C-CA-N(p)) as given, omega 180, phi -65.
void PlaceBackboneAfter(f64 (*xyz)[3], const f64 (*p)[3], f64 psi) {
    PlaceAtomC(xyz[0], p[2], p[1], p[0], 1.335, 116.6, psi);
    PlaceAtomC(xyz[1], xyz[0], p[2], p[1], 1.449, 121.9, 180.0);
    PlaceAtomC(xyz[2], xyz[1], xyz[0], p[2], 1.522, 110.1, -65.0);
    PlaceAtomC(xyz[3], xyz[2], xyz[1], xyz[0], 1.229, 120.4, 128.0);
}

i32 NumberOf(const GroupRecord *G) {
    return std::atoi(G->resNum);
}

// The layer before an addition: H-bonds, hydrogens and distance labels dropped (they name
// group indices), nothing selected.
void ClearLayerForAddition(i16 layer) {
    DestroyHandHbonds(layer);
    DestroyUserLabels(layer);
    SelectNone(layer, layer);
}

void RefreshAfterAddition() {
    gRedrawControlWhichLayer = currentControlLayer;
    gRedrawControlWhichGroup = kNone16;
    gMustRedrawWindow |= 0xC2F;
}

} // namespace

u32 BuildAA(i16 layer, u16 group, u8 kind, u8 chain, i32 number, u32 flags, u32 colour) {
    KindShape k;
    if (!ShapeOf(kind, k)) return kBuildUnknownKind;
    const u32 rc = NewGroup(layer, group, kind, chain, number, flags, colour);
    if (rc != kBuildDone) return rc;
    if (k.row >= 0) {
        LayerRecord &L = PDB[layer];
        f64(*xyz)[3] = L.groups[group]->coords();
        const GroupRecord *P = group > 0 ? L.groups[group - 1] : nullptr;
        if (P && P->atomCount >= 3) {
            PlaceBackboneAfter(xyz, P->coords(), -40.0);
        } else {
            static const f64 kReference[3][3] = {
                {1.458, 0.0, 0.0}, {0.0, 0.0, 0.0}, {-0.551, 0.0, -1.420}};
            const f64(*from)[3] = kReference;
            if (gRotolibAtmCount >= 3 && RotolibAtm) from = RotolibAtm;
            for (int a = 0; a < 3; ++a)
                for (int c = 0; c < 3; ++c)
                    xyz[a][c] = from[a][c];
        }
        if (!P || P->atomCount < 3) PlaceAtomC(xyz[3], xyz[2], xyz[1], xyz[0], 1.229, 120.4, 128.0);
    }
    FinishNewGroup(layer, group, true);
    return kBuildDone;
}

u32 BuildNtermAA(i16 layer, u16 group, u8 letter, u8 chain, i32 number, u32 flags, u32 colour) {
    KindShape k;
    if (!ShapeOf(letter, k) || k.row < 0) return kBuildUnknownKind;
    LayerRecord &L = PDB[layer];
    if (group + 1u >= L.nbGroups || !HasBackbone(L.groups[group + 1])) return kBuildUnknownKind;
    const u32 rc = NewGroup(layer, group, letter, chain, number, flags, colour);
    if (rc != kBuildDone) return rc;
    f64(*xyz)[3] = L.groups[group]->coords();
    const f64(*q)[3] = L.groups[group + 1]->coords();
    // C, CA, N walk backwards from the next residue: omega 180, its phi -40, this psi -65,
    // with the bond lengths of the other builder (C-N 1.335, CA-C 1.522, N-CA 1.449).
    PlaceAtomC(xyz[2], q[0], q[1], q[2], 1.335, 121.9, -40.0);
    PlaceAtomC(xyz[1], xyz[2], q[0], q[1], 1.522, 116.6, 180.0);
    PlaceAtomC(xyz[0], xyz[1], xyz[2], q[0], 1.449, 110.1, -65.0);
    // The carbonyl oxygen: in the peptide plane of C and the next N (O-C-CA 120.4, O-C-N
    // 122.9) when the residue is linked to it, else at the ideal torsion.
    PlaceAtomC(xyz[3], xyz[2], xyz[1], xyz[0], 1.229, 120.4, 128.0);
    f64 o[3];
    fixOxygen(o, layer, group);
    FinishNewGroup(layer, group, false);
    return kBuildDone;
}

const char *AddResidueRefusal(i16 layer, u16 group, u16 atom) {
    if (layer < 0 || layer > nbLayer || !PDB[layer].groups || group >= PDB[layer].nbGroups)
        return "Please, pick a N or C atom of an amino-acid.";
    const GroupRecord *G = PDB[layer].groups[group];
    if (!G || (atom != 0 && atom != 2) || G->kind > 'Y' || (G->flags & (kGroupHHT | kGroupOXT)))
        return "Please, pick a N or C atom of an amino-acid.";
    if (!HasBackbone(G)) return "This residue's N, CA and C must be known.";
    // A link to a terminal pseudo-group still leaves the chain end free.
    const LayerRecord &L = PDB[layer];
    const GroupRecord *prev = group > 0 ? L.groups[group - 1] : nullptr;
    const GroupRecord *next = group + 1u < L.nbGroups ? L.groups[group + 1] : nullptr;
    if (atom == 0 && (G->flags & kGroupBondedPrev) && !(prev && (prev->flags & kGroupHHT)))
        return "No chain end here: pick the N of a first residue.";
    if (atom == 2 && (G->flags & kGroupBondedNext) && !(next && (next->flags & kGroupOXT)))
        return "No chain end here: pick the C of a last residue.";
    if (PDB[layer].nbGroups >= 65534) return "This layer cannot take another group.";
    return nullptr;
}

u32 AddResidue(i16 layer, u16 group, u16 atom, u8 letter, u16 *added) {
    if (AddResidueRefusal(layer, group, atom) || FindTemplateByCode(static_cast<char>(letter)) < 0)
        return kAddRefused;
    LayerRecord &L = PDB[layer];
    if (!EnsureGroupCapacity(layer, L.nbGroups)) return kAddNoRoom;
    ClearLayerForAddition(layer);
    const bool afterC = atom == 2;
    const u16 i = afterC ? static_cast<u16>(group + 1) : group;
    if (!OpenGroupSlot(layer, i)) return kAddNoRoom;
    // The groups that moved up keep their alignment order one column further on.
    auto shiftColumns = [&](int delta) {
        for (u32 g = i + 1u; g < L.nbGroups; ++g) {
            GroupRecord *G = L.groups[g];
            if (G && G->alignColumn != kNotPlaced)
                G->alignColumn = static_cast<u16>(G->alignColumn + delta);
        }
    };
    shiftColumns(1);
    const u32 colour = BackgroundColorIndex();
    u32 rc;
    if (!afterC) {
        GroupRecord *Q = L.groups[i + 1];
        const i32 n = NumberOf(Q);
        rc = BuildNtermAA(layer, i, letter, static_cast<u8>(Q->chain), n >= 2 ? n - 1 : n,
                          kAddedBeforeFlags, colour);
    } else {
        GroupRecord *P = L.groups[i - 1];
        const i32 n = NumberOf(P);
        rc = BuildAA(layer, i, letter, static_cast<u8>(P->chain), n == -1 ? 1 : n + 1,
                     kAddedAfterFlags, colour);
    }
    if (rc != kBuildDone) {
        shiftColumns(-1);
        CloseGroupSlot(layer, i);
        return rc == kBuildNoMemory ? kAddNoRoom : kAddRefused;
    }
    GroupRecord *R = L.groups[i];
    auto takeColours = [](GroupRecord *pseudo, const GroupRecord *from) {
        pseudo->sideColor = from->sideColor;
        pseudo->backboneColor = from->backboneColor;
        pseudo->ribbonColor = from->ribbonColor;
        pseudo->labelColor = from->labelColor;
        pseudo->surfaceColor = from->surfaceColor;
    };
    auto renameBondPartners = [&](GroupRecord *pseudo) {
        for (u32 b = 0; b < pseudo->bondCount; ++b)
            pseudo->bonds[b].partnerGroup = i;
    };
    // A terminal pseudo-group the new residue takes over is the new residue's: it takes its
    // number and chain (a file names an OXT by the residue it ends), and its atoms, placed
    // anew on that residue, are made atoms: full occupancy, B-factor unknown, the residue's
    // insertion code.
    auto takeOver = [&](u16 p) {
        GroupRecord *pseudo = L.groups[p];
        std::memcpy(pseudo->resNum, R->resNum, sizeof pseudo->resNum);
        pseudo->chain = R->chain;
        AtomRecord *a = L.atoms[p];
        const AtomRecord *built = L.atoms[i];
        for (u32 s = 0; a && built && s < AtomsOf(*pseudo); ++s) {
            a[s].occupancy = 100;
            a[s].bfactor = kBfactorUnknown;
            a[s].insertionCode = built[0].insertionCode;
        }
    };
    if (!afterC) {
        GroupRecord *Q = L.groups[i + 1];
        Q->flags |= kGroupBondedPrev;
        R->alignColumn =
            Q->alignColumn == kNotPlaced ? kNotPlaced : static_cast<u16>(Q->alignColumn - 1);
        GroupRecord *H = i > 0 ? L.groups[i - 1] : nullptr;
        if (H && (H->flags & kGroupHHT)) {
            R->flags |= kGroupOwnsHHT | (H->flags & kGroupBondedNext ? kGroupBondedPrev : 0u);
            Q->flags &= ~static_cast<u32>(kGroupOwnsHHT);
            takeColours(H, R);
            renameBondPartners(H);
            takeOver(static_cast<u16>(i - 1));
        }
    } else {
        GroupRecord *P = L.groups[i - 1];
        P->flags |= kGroupBondedNext;
        f64(*p)[3] = P->coords();
        if (P->atomCount >= 4) {
            // A known carbonyl oxygen gives the plane of the new peptide (its psi is kept):
            // the new N goes trans to it in the plane of CA, C and O. The oxygen then takes
            // the peptide's angles in that plane.
            if (!IsUndefinedCoord(p[3])) {
                const f64 oTorsion = torchk(p[3][0], p[3][1], p[3][2], p[2][0], p[2][1], p[2][2],
                                            p[1][0], p[1][1], p[1][2], p[0][0], p[0][1], p[0][2]);
                PlaceBackboneAfter(R->coords(), p, oTorsion + 180.0);
            }
            f64 o[3];
            fixOxygen(o, layer, static_cast<u16>(i - 1));
        }
        R->alignColumn =
            P->alignColumn == kNotPlaced ? kNotPlaced : static_cast<u16>(P->alignColumn + 1);
        GroupRecord *O = i + 1u < L.nbGroups ? L.groups[i + 1] : nullptr;
        if (O && (O->flags & kGroupOXT)) {
            R->flags |= kGroupOwnsOXT | (O->flags & kGroupBondedPrev ? kGroupBondedNext : 0u);
            P->flags &= ~static_cast<u32>(kGroupOwnsOXT);
            takeColours(O, R);
            renameBondPartners(O);
            takeOver(static_cast<u16>(i + 1));
        }
    }
    // The terminal pseudo-group the new residue took over (its HHT before it, its OXT after
    // it) is placed on the residue as it stands.
    auto placeOwnPseudoGroup = [&] {
        if (!afterC && (R->flags & kGroupOwnsHHT) && i > 0)
            PlaceHHT(L.groups[i - 1], R);
        else if (afterC && (R->flags & kGroupOwnsOXT) && i + 1u < L.nbGroups)
            PlaceOXT(L.groups[i + 1], R);
    };
    placeOwnPseudoGroup();
    ++L.alignLength;
    // The new residue's side chain: its best rotamer, final at once.
    gMutation.layer = layer;
    gMutation.group = i;
    gMutation.kindBefore = R->kind;
    gMutation.targetLetter = static_cast<i8>(letter);
    gMutation.requestedRotamer = kBestRotamer;
    MutateSidechain(letter, kBestRotamer);
    gMutateInProgress = 0;
    // A glycine or alanine at a chain end is turned into the density of the current map,
    // then its side chain is placed again.
    if ((letter == 'G' || letter == 'A') && gDensityResidueFit.hasValues &&
        gDensityResidueFit.hasValues()) {
        gMutation.layer = layer;
        gMutation.group = i;
        if (afterC)
            RefineCtermAA(layer, i);
        else
            RefineNtermAA(layer, i);
        gMutation.layer = layer;
        gMutation.group = i;
        MutateSidechain(letter, kBestRotamer);
        gMutateInProgress = 0;
        // The refinement moved the residue: its HHT or OXT follows it.
        placeOwnPseudoGroup();
    }
    L.flags &= ~static_cast<u32>(kLayerNothin);
    RefreshAfterAddition();
    if (added) *added = i;
    return kAddDone;
}

u32 AddWater(i16 layer, u16 group, u16 atom, u16 *added) {
    if (layer < 0 || layer > nbLayer || !PDB[layer].groups || group >= PDB[layer].nbGroups)
        return kAddRefused;
    LayerRecord &L = PDB[layer];
    const GroupRecord *G = L.groups[group];
    if (!G || atom >= G->atomCount || IsUndefinedCoord(G->coords()[atom])) return kAddRefused;
    if (L.nbGroups >= 65534) return kAddNoRoom;
    const f64 c[3] = {G->coords()[atom][0], G->coords()[atom][1], G->coords()[atom][2]};
    if (!EnsureGroupCapacity(layer, L.nbGroups)) return kAddNoRoom;
    ClearLayerForAddition(layer);
    const u16 n = L.nbGroups;
    const i32 number = n > 0 ? NumberOf(L.groups[n - 1]) + 1 : 1;
    if (!OpenGroupSlot(layer, n)) return kAddNoRoom;
    if (BuildAA(layer, n, 'w', ' ', number, kAddedWaterFlags, BackgroundColorIndex()) !=
        kBuildDone) {
        CloseGroupSlot(layer, n);
        return kAddNoRoom;
    }
    f64 *O = L.groups[n]->coords()[0];
    constexpr f64 kDeg = std::numbers::pi / 180.0;
    i32 best = 9999;
    f64 at[3] = {c[0], c[1] + kWaterDistance, c[2]};
    for (int lat = -90; lat <= 70; lat += 20) {
        const f64 theta = lat * kDeg;
        const f64 cosT = std::cos(theta);
        // One azimuth at the pole; elsewhere steps of 20 degrees along the circle.
        const bool pole = std::fabs(cosT) < 1e-6;
        const f64 step = pole ? 4.0 * std::numbers::pi : 20.0 * kDeg / cosT;
        for (f64 phi = 2.0 * std::numbers::pi; phi >= 0.0; phi -= step) {
            O[0] = c[0] + kWaterDistance * std::cos(phi) * cosT;
            O[1] = c[1] + kWaterDistance * std::sin(theta);
            O[2] = c[2] + kWaterDistance * std::sin(phi) * cosT;
            i16 clashes = 0;
            u16 hbonds = 0;
            DetectClashForOneGroup(layer, n, 0, n, nullptr, nullptr, &clashes);
            DetectHbndsForOneGroup(layer, n, 0, n, nullptr, nullptr, &hbonds);
            const i16 score = static_cast<i16>(3 * clashes - hbonds);
            if (score < best) {
                best = score;
                std::copy_n(O, 3, at);
            }
        }
    }
    std::copy_n(at, 3, O);
    L.flags &= ~static_cast<u32>(kLayerNothin);
    RefreshAfterAddition();
    if (added) *added = n;
    return kAddDone;
}

} // namespace ormex
