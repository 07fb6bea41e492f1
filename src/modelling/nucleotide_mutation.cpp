// Nucleotide mutation: base replacement from the base templates, the partner on the other
// strand, and the mutation of the selected nucleotides.
#include "modelling/nucleotide_mutation.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/redraw.h"
#include "core/text_numbers.h"
#include "core/ui_services.h"
#include "core/undo.h"
#include "model/geometry.h"
#include "model/hbond.h"
#include "model/layers.h"
#include "model/records.h"
#include "model/structure_undo.h"
#include "model/superpose.h"
#include "modelling/placement.h"
#include "modelling/tools_state.h"

namespace ormex {

namespace {

// Slots 0 to 10 of a nucleotide are the sugar-phosphate backbone; the base follows.
constexpr u32 kNtBackboneSlots = 11;
// The largest template the reader takes (a base has at most 11 heavy atoms).
constexpr u32 kMaxTemplateAtoms = 40;

// Replaces the base of a nucleotide: a template of the new base is read from the data folder,
// superposed on four atoms of the old one, and new group and atom records take the place of the
// old pair. DoMutateSelection asks for the target letters, MutateSelectionTo matches them to the
// selected nucleotides in group order, and DoMutateNT finds the paired base before DoMutateDNA
// changes one group, then the partner. The undo state is saved in MutateSelectionTo; DoMutateNT
// and DoMutateDNA save none. Base atoms are found by slot number, so the code relies on a fixed
// atom order within each nucleotide.
bool IsDnaBase(u32 kind) {
    return kind == 'a' || kind == 'c' || kind == 'g' || kind == 't';
}
bool IsPurine(u32 kind) {
    return kind == 'a' || kind == 'g';
}
// Base atoms of a loaded nucleotide of that kind (the slots after the backbone; an RNA
// residue keeps its O2' after them).
u32 BaseAtomCount(u32 kind) {
    switch (kind) {
    case 'a':
        return 10;
    case 'g':
        return 11;
    case 't':
        return 9;
    default: // 'c', 'u'
        return 8;
    }
}

// The default covers 'g' and also any letter outside the four, which gets 'c'.
char Complement(char base) {
    switch (base) {
    case 'c':
        return 'g';
    case 't':
        return 'a';
    case 'a':
        return 't';
    default:
        return 'c';
    }
}

struct BaseTemplate {
    u32 n = 0;
    char names[kMaxTemplateAtoms][5] = {};
    f64 xyz[kMaxTemplateAtoms][3] = {};
};

// Reads "rotolib-<base>.txt" of the data folder: the atom count, then one line per atom
// (four-character name, x, y, z). False with a note when it cannot be read.
bool ReadBaseTemplate(char base, BaseTemplate &t) {
    const char *file = base == 'a'   ? "rotolib-a.txt"
                       : base == 'g' ? "rotolib-g.txt"
                       : base == 't' ? "rotolib-t.txt"
                                     : "rotolib-c.txt";
    const std::string path = SetFilePath(gStuffParID, file);
    std::string why;
    FILE *f = path.empty() ? nullptr : OpenRegularFile(path.c_str(), &why);
    bool ok = f != nullptr;
    char line[1024];
    unsigned count = 0;
    if (ok) ok = myfgets(f, line) == 0 && ScanInteger(line, &count);
    // At least 14 atoms are needed, so that the last slot (13 or higher) is distinct from slots
    // 10, 11 and 12, the other three superposition points.
    ok = ok && count > kNtBackboneSlots + 2 && count <= kMaxTemplateAtoms;
    for (u32 i = 0; ok && i < count; ++i) {
        char name[5] = {};
        // %c does not skip blanks, so the name keeps its leading space and its letters stay in
        // their columns; DoMutateDNA later takes the element from the second character. A line
        // with fewer than seven converted fields ends the reading.
        ok = myfgets(f, line) == 0 &&
             std::sscanf(line, "%c%c%c%c %lf %lf %lf", &name[0], &name[1], &name[2], &name[3],
                         &t.xyz[i][0], &t.xyz[i][1], &t.xyz[i][2]) == 7 &&
             std::isfinite(t.xyz[i][0]) && std::isfinite(t.xyz[i][1]) && std::isfinite(t.xyz[i][2]);
        std::memcpy(t.names[i], name, 5);
    }
    if (f) std::fclose(f);
    if (!ok) {
        // The file and why: it cannot be opened (the system's reason) or its lines are damaged.
        const std::string reason =
            (f || path.empty() ? std::string("its lines are not a base template") : why) +
            "; the base is not changed";
        ShowMessage(
            FileNote("Cannot read the base template", path.empty() ? file : path, reason).c_str(),
            0);
        return false;
    }
    t.n = count;
    return true;
}

GroupRecord *GroupAt(i16 layer, u16 group) {
    if (!LayerHasGroups(layer) || !PDB[layer].atoms || group >= PDB[layer].nbGroups) return nullptr;
    return PDB[layer].groups[group];
}

} // namespace

u32 DoMutateDNA(i16 layer, u16 group, char newBase) {
    GroupRecord *G = GroupAt(layer, group);
    if (!G || !IsDnaBase(G->kind)) return 1;
    // An unknown target letter becomes 'c' here, before the template is chosen.
    if (!IsDnaBase(static_cast<u8>(newBase))) newBase = 'c';
    if (gTorsionInProgress && gTorsion.layer == layer && gTorsion.group == group) {
        ShowMessage("You can't mutate a group while modifying it's torsion angles", 0);
        return 1;
    }
    const u32 oldKind = G->kind;
    const u32 oldBase = BaseAtomCount(oldKind);
    // Fewer atoms than the kind requires is refused, since the slot numbers below would then point
    // at the wrong atoms. More is accepted: for 'a' the minimum is 11 + 10 = 21, and a 22nd atom
    // is carried over as the tail.
    if (G->atomCount < kNtBackboneSlots + oldBase) {
        ShowMessage("This nucleotide lacks base atoms: its base cannot be replaced.", 0);
        return 1;
    }
    const f64(*old)[3] = G->coords();
    const u32 oldLast = kNtBackboneSlots + oldBase - 1;
    const u32 oldPoints[4] = {10, 11, 12, oldLast};
    for (u32 s : oldPoints)
        if (IsUndefinedCoord(old[s])) {
            ShowMessage("This nucleotide lacks the atoms C1', the glycosidic nitrogen or its ring "
                        "neighbours: its base cannot be replaced.",
                        0);
            return 1;
        }
    BaseTemplate t;
    if (!ReadBaseTemplate(newBase, t)) return 1;

    // Superposition on C1', the glycosidic nitrogen and its two ring neighbours; a purine's
    // C8 side matches a pyrimidine's C6 side.
    f64 ref[4][3], mov[4][3];
    u32 tplPoints[4] = {10, 11, 12, t.n - 1};
    // Going from 'a' to 'c' with a 19-atom template, the points 10, 11, 12, 18 become 10, 11, 18,
    // 12, so that old slot 12 is matched with template slot 18. Without this the new base would be
    // fitted the wrong way round.
    if (IsPurine(oldKind) != IsPurine(static_cast<u8>(newBase)))
        std::swap(tplPoints[2], tplPoints[3]);
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c) {
            ref[i][c] = old[oldPoints[i]][c];
            mov[i][c] = t.xyz[tplPoints[i]][c];
        }
    // The fit carries template coordinates onto the old nucleotide. It is applied to the base
    // atoms alone; the template's backbone serves only through its slot 10.
    Matrix53 fit;
    match(&ref[0][0], &mov[0][0], 4, &fit);

    // The new group: the backbone's records as they are, the template's base, then what the
    // old group had after its base (an RNA residue's O2').
    const u32 newBaseCount = t.n - kNtBackboneSlots;
    const u32 tail = G->atomCount - (kNtBackboneSlots + oldBase);
    // For an 'a' of 22 atoms changed to 'c' with a 19-atom template: 11 backbone + 8 base + 1 tail
    // = 20 slots.
    const u32 n = kNtBackboneSlots + newBaseCount + tail;
    GroupRecord *N = NewGroupRecord(n);
    auto *A = static_cast<AtomRecord *>(std::calloc(n, sizeof(AtomRecord)));
    // Both blocks are checked before the layer is touched, so running out of memory leaves the
    // nucleotide as it was.
    if (!N || !A) {
        std::free(N);
        std::free(A);
        ShowMessage("Not enough memory to change the base.", 0);
        return 1;
    }
    LayerRecord &L = PDB[layer];
    // H-bonds and exclusion lists are dropped while the old records still stand, before their
    // atoms are replaced. No error return follows from here on.
    DropResidueHbonds(layer, group);
    DestroyExclusionLists(layer);
    G = L.groups[group];
    const AtomRecord *OA = L.atoms[group];

    // The copy brings the old header's pointers and counts along. Bonds and points are freed with
    // the old group below, so the new one must start without them, and the capacity and atom count
    // must be set again for n slots.
    std::memcpy(N, G, sizeof(GroupRecord));
    N->bonds = nullptr;
    N->bondCount = N->bondCapacity = 0;
    N->points = nullptr;
    N->pointCount = 0;
    N->extraHydrogens = 0;
    N->slotCapacity = static_cast<u16>(n);
    N->atomCount = static_cast<u16>(n);
    N->kind = static_cast<u8>(newBase);
    N->name[2] = static_cast<char>(std::toupper(static_cast<unsigned char>(newBase)));
    N->topology = 9999;
    f64(*xyz)[3] = N->coords();
    for (u32 s = 0; s < kNtBackboneSlots; ++s) {
        std::memcpy(xyz[s], old[s], sizeof xyz[s]);
        A[s] = OA[s];
    }
    for (u32 k = 0; k < newBaseCount; ++k) {
        const u32 s = kNtBackboneSlots + k;
        AtomRecord &r = A[s];
        std::memcpy(r.name, t.names[s], 4);
        r.name[4] = 0;
        // The second character of the name holds the element letter of a base atom: " N9 " gives
        // N.
        r.element = FindElementSymbol(static_cast<u8>(r.name[1]), ' ');
        r.flags = 0;
        UpdateDonorAcceptor(&r.flags, static_cast<u8>(r.name[1]), ' ');
        // The new atoms are placed by the fit, not read from a structure, so they have no B-factor
        // of their own.
        r.bfactor = kBfactorUnknown;
        r.occupancy = 100;
        r.insertionCode = OA[0].insertionCode;
        TransformCoord(xyz[s], t.xyz[s][0], t.xyz[s][1], t.xyz[s][2], fit);
    }
    for (u32 k = 0; k < tail; ++k) {
        const u32 from = kNtBackboneSlots + oldBase + k, to = kNtBackboneSlots + newBaseCount + k;
        std::memcpy(xyz[to], old[from], sizeof xyz[to]);
        A[to] = OA[from];
    }
    // The record copies above also copied the exclusions pointers of the old atoms; the new
    // records must not keep them.
    for (u32 s = 0; s < n; ++s)
        A[s].exclusions = nullptr;

    // The second block moves to the new group with the header; the rest of the old goes.
    G->secondBlock = nullptr;
    // OA points into a block freed here, so this has to come after the last copy from the old
    // atoms.
    std::free(G->bonds);
    std::free(G->points);
    std::free(G);
    std::free(L.atoms[group]);
    L.groups[group] = N;
    L.atoms[group] = A;
    L.flags |= kLayerRecomputeH | kLayerRebuildTopology;
    L.flags &= ~static_cast<u32>(kLayerNothin);
    // Bonds are looked for again only after the new records are in the layer, and only if the
    // layer still has H-bonds listed.
    if (L.hbonds && L.nbHbonds) {
        u16 nh = 0, nc = 0;
        Look4Hbnds(layer, group, 1, &nh, &nc);
    }
    gMustRedrawWindow |= 0x907;
    return 0;
}

// Scores each nucleotide of the complementary kind by its contacts within 3.5 A of two
// hydrogen-bonding atoms of this base, and returns the one with the most. The chain is not tested.
// On a tie the lower group number wins, and without a contact the answer is kNone16.
u16 FindPairedBase(i16 layer, u16 group) {
    const GroupRecord *G = GroupAt(layer, group);
    if (!G) return kNone16;
    u32 first = 0, second = 0;
    u8 partner = 0;
    // In the standard PDB atom order the slots are N1 and N6 of 'a', N3 and O2 of 'c', N1 and N2
    // of 'g', N3 and O4 of 't'.
    switch (G->kind) {
    case 'a':
        first = 17, second = 16, partner = 't';
        break;
    case 'c':
        first = 14, second = 13, partner = 'g';
        break;
    case 'g':
        first = 17, second = 19, partner = 'c';
        break;
    case 't':
        first = 14, second = 16, partner = 'a';
        break;
    default:
        return kNone16;
    }
    if (second >= G->atomCount || first >= G->atomCount) return kNone16;
    const f64 *p1 = G->coords()[first];
    const f64 *p2 = G->coords()[second];
    const LayerRecord &L = PDB[layer];
    u16 best = kNone16;
    u32 bestCount = 0;
    for (u32 k = 0; k < L.nbGroups; ++k) {
        const GroupRecord *K = L.groups[k];
        if (k == group || !K || K->kind != partner || K->atomCount == 0) continue;
        u32 count = 0;
        for (u32 s = 0; s < K->atomCount; ++s) {
            const f64 *q = K->coords()[s];
            if (IsUndefinedCoord(q)) continue;
            // Distances are compared squared, and one atom close to both points counts twice.
            if (!IsUndefinedCoord(p1) && Dist2(p1, q) <= 3.5 * 3.5) ++count;
            if (!IsUndefinedCoord(p2) && Dist2(p2, q) <= 3.5 * 3.5) ++count;
        }
        if (count > bestCount) {
            bestCount = count;
            best = static_cast<u16>(k);
        }
    }
    return best;
}

void DoMutateNT(i16 layer, u16 group, u16 oldBase, u16 newBase, u8 ask) {
    if (!IsDnaBase(oldBase) || newBase == 0 || newBase == oldBase) return;
    const GroupRecord *G = GroupAt(layer, group);
    // The caller's oldBase must still be the kind of the group; otherwise nothing is changed.
    if (!G || G->kind != oldBase) return;
    // The partner has to be found before the mutation, because the search goes by the present
    // kind: for 'a' to 'g' it must look for a 't', whereas afterwards it would look for a 'c'.
    const u16 partner = FindPairedBase(layer, group);
    const char complement = Complement(static_cast<char>(newBase));
    DoMutateDNA(layer, group, static_cast<char>(newBase));
    if (partner == kNone16) return;
    // Only ask == 1 puts the question; with any other value the partner is updated without asking.
    if (ask == 1 &&
        !AskUserYesNo("It seems that this nucleotide belongs to a base pair. Shall I Update the "
                      "complement base?"))
        return;
    const GroupRecord *P = GroupAt(layer, partner);
    if (P && P->kind != static_cast<u8>(complement)) DoMutateDNA(layer, partner, complement);
}

void MutateSelectionTo(i16 layer, const char *answer) {
    if (!LayerHasGroups(layer) || !answer) return;
    const LayerRecord &L = PDB[layer];
    // Group numbers are kept rather than pointers, since each mutation frees the old record and
    // puts a new one in its place.
    std::vector<u16> selected;
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g] && (L.groups[g]->flags & kGroupSelected) && IsDnaBase(L.groups[g]->kind))
            selected.push_back(static_cast<u16>(g));
    std::string targets;
    // Characters other than lower-case a, c, g and t are skipped, so "a c-g" counts as three
    // targets.
    for (const char *c = answer; *c; ++c)
        if (IsDnaBase(static_cast<u8>(*c))) targets += *c;
    if (selected.size() != targets.size()) {
        ShowMessage("Operation cancelled: number of valid selected nucleotides (a,t,c,g) differ "
                    "from number of valid target nucleotides.",
                    0);
        return;
    }
    if (selected.empty()) return;
    // Saved once, ahead of the first change, so the undo state holds the layer before the whole
    // series.
    SaveLayerForUndo(layer);
    for (std::size_t i = 0; i < selected.size(); ++i) {
        // The kind is read afresh each turn, because an earlier turn may have changed this
        // nucleotide as a partner. With a selected a-t pair and targets "gc", the first turn makes
        // both changes and the second finds 'c' already there.
        const GroupRecord *G = PDB[layer].groups[selected[i]];
        if (G) DoMutateNT(layer, selected[i], G->kind, static_cast<u8>(targets[i]), 0);
    }
    gRedrawControlWhichLayer = layer;
    gRedrawControlWhichGroup = kNone16;
    gMustRedrawWindow |= 0x2F;
}

void DoMutateSelection(i16 layer) {
    if (!LayerHasGroups(layer)) return;
    char answer[128] = {};
    if (AskString(answer, "Mutate selected DNA", "target bases (atcg)? ") != 0) return;
    MutateSelectionTo(layer, answer);
}

} // namespace ormex
