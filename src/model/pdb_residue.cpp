// Residue assembly: amino-acid and nucleotide groups in template slot order from the
// gathered atom lines, missing backbone atoms rebuilt, hydrogens moved to the hydrogen
// table, C-terminal OXT, and amino acids built with ideal geometry from a letter.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/geometry.h"
#include "model/hbond.h"
#include "model/pdb_in.h"
#include "model/pdb_reader.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "model/terminal_groups.h"
#include "model/torsion.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// An undefined coordinate carries the sentinel in all three components; the rest of the file tests
// for it with IsUndefinedCoord instead of keeping a separate "present" flag.
void SetUndefined(f64 *p) {
    p[0] = p[1] = p[2] = kUndefinedCoord;
}

void CopyPoint(f64 *dst, const std::array<f64, 3> &src) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
}

// New atom d bonded to a: |d - a| = length, angle d-a-b, torsion d-a-b-c.
void PlaceAtom(f64 *out, const f64 *a, const f64 *b, const f64 *c, f64 length, f64 angle,
               f64 torsion) {
    // An undefined reference makes the new atom undefined too, so chained placements pass the gap
    // on instead of computing with the sentinel as if it were a position.
    if (IsUndefinedCoord(a) || IsUndefinedCoord(b) || IsUndefinedCoord(c)) {
        SetUndefined(out);
        return;
    }
    CopyPoint(out, AddAtomC(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], length, angle,
                            torsion));
}

// Works on raw four-column names. " HB1" and "1HB " match on the second column, " 1HB" on the
// digit followed by H. With alsoLeadingH, "HG11" matches as well, because its third character is 1
// or 2, while "HG  " does not.
bool IsHydrogenName(const char *n, bool alsoLeadingH) {
    if (n[1] == 'H') return true;
    if (n[1] >= '1' && n[1] <= '9' && n[2] == 'H') return true;
    if (alsoLeadingH && n[0] == 'H' && (n[2] == '1' || n[2] == '2')) return true;
    return false;
}

// Only tests for presence: unlike GetAtom it does not mark the line as taken, so it can be asked
// before the slots are filled. nChars limits the comparison, so " N  " with 3 ignores the fourth
// column.
bool HasGathered(const char *name, int nChars) {
    for (const GenericAtom &e : generic_aa)
        if (e.name[0] && std::strncmp(e.name, name, static_cast<std::size_t>(nChars)) == 0)
            return true;
    return false;
}

// Returns the first match in file order, or null. The pointer refers to generic_aa itself and is
// good only until the next residue is gathered.
const GenericAtom *FindGathered(const char *name) {
    for (const GenericAtom &e : generic_aa)
        if (e.name[0] && std::strncmp(e.name, name, 4) == 0) return &e;
    return nullptr;
}

// Hydrogens of the gathered lines into the hydrogen table; false when the table is full.
bool CollectHydrogens(u16 g, bool alsoLeadingH) {
    bool ok = true;
    for (const GenericAtom &e : generic_aa) {
        if (!e.name[0] || !IsHydrogenName(e.name, alsoLeadingH)) continue;
        // Once the overflow switch is set, the remaining hydrogens are only counted and no further
        // append is tried. The loop goes on so that the count covers the whole residue.
        if (gPdbReader.hydrogenOverflow) {
            ++gPdbReader.hydrogensDropped;
            ok = false;
            continue;
        }
        if (AppendHydrogen(g, e.name, e.x, e.y, e.z, e.lineInsertion, e.occupancy, e.bfactor))
            ok = false;
    }
    return ok;
}

// Every gathered heavy atom that no slot took (the hydrogen table takes the hydrogens, the
// OXT group the OXT) is named in the load log with the reason it was not kept.
void LogAtomsNotKept(const char *templateName, bool alsoLeadingH) {
    // Must run after every GetAtom call for the residue, since it relies on the taken marks they
    // leave.
    const PdbReaderState &R = gPdbReader;
    for (int i = 0; i < kGenericAtoms; ++i) {
        const GenericAtom &e = generic_aa[i];
        if (!e.name[0] || e.taken || IsHydrogenName(e.name, alsoLeadingH) ||
            std::strncmp(e.name, " OXT", 4) == 0)
            continue;
        bool repeat = false;
        // An earlier line of the same name means the slot went to that one, so this line is a
        // repeat; otherwise the template has no place for the name. The two cases get different
        // messages.
        for (int j = 0; j < i && !repeat; ++j)
            repeat = generic_aa[j].name[0] && std::strncmp(generic_aa[j].name, e.name, 4) == 0;
        if (repeat)
            LoadLog("Warning: atom '%s' of residue %s %s of chain '%c' repeats an atom of the "
                    "same name: it was not kept\n",
                    e.name, R.curName, R.curNum, R.curChain);
        else
            LoadLog("Warning: atom '%s' of residue %s %s of chain '%c' is not an atom of the "
                    "%.3s template: it was not kept\n",
                    e.name, R.curName, R.curNum, R.curChain, templateName);
    }
}

// Moves every gathered name one column to the right (files that write atom names one
// column to the left).
void ShiftGatheredNames() {
    // The fourth character is lost: "CA  " becomes " CA ", but "HG11" becomes " HG1". Running it
    // twice on the same gathered lines would shift them twice, so it is called once per residue,
    // before any slot lookup.
    for (GenericAtom &e : generic_aa) {
        if (!e.name[0]) continue;
        // Copied from right to left so that each character is read before it is overwritten.
        e.name[3] = e.name[2];
        e.name[2] = e.name[1];
        e.name[1] = e.name[0];
        e.name[0] = ' ';
        e.name[4] = 0;
    }
}

// One nucleotide slot: the column name, a second accepted spelling (null when there is none), and
// the two type characters handed to GetAtom.
struct NtAtom {
    const char *name;
    const char *alt;
    const char *types;
};

// The position in this table is the coordinate slot, and other code uses the numbers directly: 0
// is P, 1 and 2 its oxygens, 3 to 5 are O5', C5' and C4', and 8 is O3', which ConnectAA_and_NT
// tests against the next P. Reordering the table breaks those uses.
const NtAtom kNtBackbone[11] = {
    {" P  ", nullptr, "P "}, {" OP1", " O1P", "O2"}, {" OP2", " O2P", "O2"}, {" O5'", " O5*", "OS"},
    {" C5'", " C5*", "C2"},  {" C4'", " C4*", "CH"}, {" O4'", " O4*", "OS"}, {" C3'", " C3*", "CH"},
    {" O3'", " O3*", "OS"},  {" C2'", " C2*", "C2"}, {" C1'", " C1*", "CH"},
};
// Base tables fill the slots from 11 on in the order listed, so N1 of thymine is slot 11 and C6
// slot 19.
const NtAtom kThymine[] = {
    {" N1 ", nullptr, "N*"}, {" C2 ", nullptr, "C "}, {" O2 ", nullptr, "O "},
    {" N3 ", nullptr, "NA"}, {" C4 ", nullptr, "C "}, {" O4 ", nullptr, "O "},
    {" C5 ", nullptr, "CM"}, {" C7 ", " C5M", "C3"},  {" C6 ", nullptr, "CJ"}};
// N4 stands before C4 here, so they take slots 15 and 16 in that order, unlike uracil, where C4
// precedes O4.
const NtAtom kCytosine[] = {{" N1 ", nullptr, "N*"}, {" C2 ", nullptr, "C "},
                            {" O2 ", nullptr, "O "}, {" N3 ", nullptr, "NC"},
                            {" N4 ", nullptr, "N2"}, {" C4 ", nullptr, "CA"},
                            {" C5 ", nullptr, "CJ"}, {" C6 ", nullptr, "CJ"}};
const NtAtom kUracil[] = {{" N1 ", nullptr, "N*"}, {" C2 ", nullptr, "C "}, {" O2 ", nullptr, "O "},
                          {" N3 ", nullptr, "NA"}, {" C4 ", nullptr, "C "}, {" O4 ", nullptr, "O "},
                          {" C5 ", nullptr, "CM"}, {" C6 ", nullptr, "CJ"}};
const NtAtom kAdenine[] = {{" N9 ", nullptr, "N*"}, {" C8 ", nullptr, "CE"},
                           {" N7 ", nullptr, "NB"}, {" C5 ", nullptr, "CB"},
                           {" C6 ", nullptr, "CA"}, {" N6 ", nullptr, "N2"},
                           {" N1 ", nullptr, "NC"}, {" C2 ", nullptr, "CI"},
                           {" N3 ", nullptr, "NC"}, {" C4 ", nullptr, "CB"}};
const NtAtom kGuanine[] = {
    {" N9 ", nullptr, "N*"}, {" C8 ", nullptr, "CE"}, {" N7 ", nullptr, "NB"},
    {" C5 ", nullptr, "CB"}, {" C6 ", nullptr, "CA"}, {" O6 ", nullptr, "O "},
    {" N1 ", nullptr, "NA"}, {" C2 ", nullptr, "CA"}, {" N2 ", nullptr, "N2"},
    {" N3 ", nullptr, "NC"}, {" C4 ", nullptr, "CB"}};
// Kept out of the base tables because it takes the slot after the last base atom, where it can be
// left off by lowering the atom count.
const NtAtom kO2prime = {" O2'", " O2*", "OH"};

// A new amino-acid group at g of the layer being read, sized for template T: its backbone
// and side-chain slots, then one entry per template hydrogen. Null group when out of memory.
struct ResidueBlock {
    GroupRecord *group;
    AtomRecord *atoms;
    u32 slots; // backbone and side-chain slots
};
// A template with 4 side-chain atoms and 2 hydrogens gives 8 slots and 10 entries: backbone in 0
// to 3, side chain in 4 to 7, hydrogens in 8 and 9. The atoms pointer is read after NewGroupAt
// because that call may move the layer's tables.
ResidueBlock NewResidueAt(u16 g, const ResidueTemplate &T) {
    const i16 layer = gPdbReader.layer;
    const u32 slots = T.nbSideChain + 4u;
    const u32 entries = slots + T.nbHydrogens;
    GroupRecord *G = NewGroupAt(layer, g, entries, entries);
    return {G, G ? PDB[layer].atoms[g] : nullptr, slots};
}

// The names, spaces trimmed and joined by ", ", of those of the first n atoms whose
// coordinates stay undefined; nameOf(k) is the column name of atom k.
template <typename NameOf>
std::string UndefinedAtomNames(const f64 (*xyz)[3], int n, NameOf nameOf) {
    std::string out;
    for (int k = 0; k < n; ++k) {
        if (!IsUndefinedCoord(xyz[k])) continue;
        std::string name = nameOf(k);
        // Trailing spaces go first, then leading ones: " CA " becomes " CA" and then "CA".
        name.erase(name.find_last_not_of(' ') + 1);
        name.erase(0, name.find_first_not_of(' '));
        out += (out.empty() ? "" : ", ") + name;
    }
    return out;
}

// Looks an atom up by its name, then by its other name; 1 when both are absent.
int GetNtAtom(f64 *coord, AtomRecord *atom, const NtAtom &a, int nChars) {
    if (GetAtom(coord, atom, a.name, a.types, nChars) == 0) return 0;
    if (a.alt && GetAtom(coord, atom, a.alt, a.types, 4) == 0) return 0;
    return 1;
}

// Groups are u16 indices below 65535: the tables never need more entries.
constexpr u32 kMaxGroupTableEntries = 65535;

} // namespace

// On success entry `index` exists in both tables, and entries beyond the old capacity are null.
// Table pointers a caller read earlier may be stale afterwards, but the group blocks they point to
// do not move.
bool EnsureGroupCapacity(i16 layer, u32 index) {
    LayerRecord &L = PDB[layer];
    if (index >= kMaxGroupTableEntries) return false;
    if (L.groups && L.atoms && index < L.groupCapacity) return true;
    // The tables double (by kGroupTableStep at least): a layer of n groups costs O(n)
    // copies of them in all.
    u32 want = std::max({L.groupCapacity + kGroupTableStep, 2 * L.groupCapacity, index + 1});
    // The clamp still leaves room for the index, which is at most 65534 here: a capacity of 40000
    // asks for 80000 and gets 65535.
    if (want > kMaxGroupTableEntries) want = kMaxGroupTableEntries;
    auto *g = static_cast<GroupRecord **>(std::realloc(L.groups, want * sizeof(GroupRecord *)));
    if (!g) return false;
    // Stored at once, because realloc has already released the old table. If the second realloc
    // fails, groupCapacity keeps its old value, which both tables still satisfy, and a later call
    // can try again.
    L.groups = g;
    auto *a = static_cast<AtomRecord **>(std::realloc(L.atoms, want * sizeof(AtomRecord *)));
    if (!a) return false;
    L.atoms = a;
    for (u32 i = L.groupCapacity; i < want; ++i) {
        L.groups[i] = nullptr;
        L.atoms[i] = nullptr;
    }
    L.groupCapacity = want;
    return true;
}

// The table entries are overwritten without being freed, so an occupied g has to go through
// FreeGroupAt first. Neither nbGroups nor the header is set here; the callers do that.
GroupRecord *NewGroupAt(i16 layer, u32 g, u32 groupSlots, u32 atomEntries) {
    if (!EnsureGroupCapacity(layer, g)) return nullptr;
    GroupRecord *G = NewGroupRecord(groupSlots);
    AtomRecord *A = static_cast<AtomRecord *>(std::calloc(atomEntries, sizeof(AtomRecord)));
    // Either allocation may have failed; free accepts null, so both are released without asking
    // which one it was.
    if (!G || !A) {
        std::free(G);
        std::free(A);
        return nullptr;
    }
    LayerRecord &L = PDB[layer];
    L.groups[g] = G;
    L.atoms[g] = A;
    return G;
}

// want must not be below capacity, since their unsigned difference sizes the clearing of the new
// records. Pointers into the old coordinates or atom records must be fetched again after a call.
bool GrowGroupAt(i16 layer, u32 g, u32 &capacity, u32 want) {
    LayerRecord &L = PDB[layer];
    GroupRecord *NG = ResizeGroupRecord(L.groups[g], want);
    if (!NG) return false;
    // The resized block is stored before the atom records are tried, as the old one may be gone.
    // If the second step fails, the block is merely larger than capacity says, and the group still
    // reads as before.
    L.groups[g] = NG;
    auto *NA = static_cast<AtomRecord *>(std::realloc(L.atoms[g], want * sizeof(AtomRecord)));
    if (!NA) return false;
    std::memset(NA + capacity, 0, (want - capacity) * sizeof(AtomRecord));
    L.atoms[g] = NA;
    capacity = want;
    return true;
}

// The bond list is freed first because its pointer lives in the group block. Cleared entries make
// a second call on the same g do nothing; nbGroups is left to the caller.
void FreeGroupAt(i16 layer, u32 g) {
    LayerRecord &L = PDB[layer];
    if (!L.groups || g >= L.groupCapacity) return;
    if (L.groups[g]) std::free(L.groups[g]->bonds);
    std::free(L.groups[g]);
    std::free(L.atoms[g]);
    L.groups[g] = nullptr;
    L.atoms[g] = nullptr;
}

// Fills group g from generic_aa: backbone in slots 0 to 3, side chain after it in template order,
// then undefined template hydrogens. An OXT goes to a group of its own at g + 1. Returns 0 when
// done, 99 when the residue name has no template (nothing is allocated then), -1 when memory is
// short.
i16 Read_aa(u16 g) {
    PdbReaderState &R = gPdbReader;
    const int t = FindTemplateByName(R.curName);
    if (t < 0) return 99;
    const ResidueTemplate &T = aaName[t];
    const i16 layer = R.layer;
    LayerRecord &L = PDB[layer];
    const ResidueBlock block = NewResidueAt(g, T);
    if (!block.group) return -1;
    GroupRecord *G = block.group;
    AtomRecord *A = block.atoms;
    const u32 slots = block.slots;
    Fill_Header(G, R.displayFlags, R.curSerial, R.curChain, R.curName, R.curNum,
                static_cast<u8>(T.code));
    // Points into the group's own block, so it stays good when the group tables grow for the OXT
    // further down.
    f64(*xyz)[3] = G->coords();

    // Files that write atom names one column to the left: recognised on the first residue
    // whose four backbone names are all found that way.
    if (!R.isAmber && !HasGathered(" N  ", 3) && !HasGathered(" CA ", 3) &&
        !HasGathered(" C  ", 3) && !HasGathered(" O  ", 3) && HasGathered("N   ", 3) &&
        HasGathered("CA  ", 3) && HasGathered("C   ", 3) && HasGathered("O   ", 3))
        R.isAmber = true;
    // isAmber is not cleared here, so later residues are shifted without being tested again. The
    // shift has to come before the GetAtom calls, which compare against names that start in the
    // second column.
    if (R.isAmber) ShiftGatheredNames();

    static const char *const kBackboneNames[4] = {" N  ", " CA ", " C  ", " O  "};
    // GetAtom returns 1 for an absent atom, so the sum counts the gaps: 0 needs nothing, 1 is
    // rebuilt below from the other three, and 2 or more is too few to build from.
    int missing = 0;
    missing += GetAtom(xyz[0], &A[0], kBackboneNames[0], "N ", 3);
    missing += GetAtom(xyz[1], &A[1], kBackboneNames[1], T.code == 'G' ? "C2" : "CH", 3);
    missing += GetAtom(xyz[2], &A[2], kBackboneNames[2], "C ", 3);
    missing += GetAtom(xyz[3], &A[3], kBackboneNames[3], "O ", 3);

    if (missing >= 2) {
        // In such a layer the residue collapses to a single point: all four backbone slots take
        // the position of the first backbone atom found.
        if (L.flags & kLayerNothin) {
            for (int k = 0; k < 4; ++k) {
                if (IsUndefinedCoord(xyz[k])) continue;
                f64 p[3] = {xyz[k][0], xyz[k][1], xyz[k][2]};
                for (int m = 0; m < 4; ++m)
                    for (int c = 0; c < 3; ++c)
                        xyz[m][c] = p[c];
                break;
            }
        } else {
            // The atoms the file gives are kept where it puts them; the missing backbone
            // atoms stay undefined (no backbone to rebuild them from).
            const std::string absent =
                UndefinedAtomNames(xyz, 4, [](int k) { return kBackboneNames[k]; });
            LoadLog("Warning: residue %s %s of chain '%c' lacks %s of its backbone: it is kept "
                    "with those atoms undefined\n",
                    R.curName, R.curNum, R.curChain, absent.c_str());
        }
    }

    // Hydrogens go to the hydrogen table; a full table keeps the residue without them.
    CollectHydrogens(g, true);

    L.nbGroups = static_cast<u16>(g + 1);
    if (T.polar) G->flags |= kGroupPolar;
    G->atomCount = static_cast<u16>(slots);
    G->kind = static_cast<u8>(T.code);

    int scMissing = 0;
    for (int k = 0; k < T.nbSideChain; ++k) {
        // A template entry is six characters: four of column name, then two of type.
        const char *d = T.atoms[k];
        char name[4] = {d[0], d[1], d[2], d[3]};
        int n = 4;
        if (name[3] == ' ') n = 3;
        // A lowercase second letter marks a name whose fourth column is free: an entry " cD1" is
        // looked up as " CD1" over three characters, so any " CD" line fits. A name ending in a
        // space is also compared over three.
        if (std::islower(static_cast<unsigned char>(name[1]))) {
            name[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[1])));
            n = 3;
        }
        const char types[2] = {d[4], d[5]};
        scMissing += GetAtom(xyz[4 + k], &A[4 + k], name, types, n);
    }
    if (scMissing > 0) {
        // With a usable backbone the residue is coloured to stand out, and it is flagged for
        // side-chain rebuilding only if that setting is on.
        if (missing < 2) {
            G->sideColor = G->backboneColor = PinkColorIndex();
            if (gReconstructSidechain) {
                G->flags |= kGroupSideIncomplete;
                R.ReconstructedAA = true;
            }
        } else if (L.flags & kLayerNothin) {
            // Every side-chain slot moves to the N slot's position, including atoms the file did
            // give, to match the collapsed backbone.
            for (int k = 0; k < T.nbSideChain; ++k)
                for (int c = 0; c < 3; ++c)
                    xyz[4 + k][c] = xyz[0][c];
        }
    }

    // Exactly one of the four is absent, so each branch can use the other three as references. N
    // and O sit at the end of the chain and follow from a length, an angle and a torsion; CA and C
    // lie between known atoms and are solved from a length and two angles.
    if (missing == 1) {
        f64 *N = xyz[0], *CA = xyz[1], *C = xyz[2], *O = xyz[3];
        const bool logIt = gMissingAtomWarning;
        if (IsUndefinedCoord(N)) {
            if (logIt)
                LoadLog("Reconstructing atom 'N' of residue %c %s of chain '%c'\n", T.code,
                        G->resNum, R.curChain);
            // N is put 1.449 from CA, with N-CA-C at 110.1 and the torsion N-CA-C-O at 130.
            PlaceAtom(N, CA, C, O, 1.449, 110.1, 130.0);
        } else if (IsUndefinedCoord(O)) {
            if (logIt)
                LoadLog("Reconstructing atom 'O' of residue %c %s of chain '%c'\n", T.code,
                        G->resNum, R.curChain);
            PlaceAtom(O, C, CA, N, 1.229, 120.4, 130.0);
        } else if (IsUndefinedCoord(CA)) {
            if (logIt)
                LoadLog("Reconstructing atom 'CA' of residue %c %s of chain '%c'\n", T.code,
                        G->resNum, R.curChain);
            f64 p[3];
            AddAtomWithAngles(p, C[0], C[1], C[2], O[0], O[1], O[2], N[0], N[1], N[2], 1.52, 120.0,
                              34.3);
            // The sentinel in p[0] means that no point meets both angles; CA then stays undefined.
            // The solution goes through p so that a failure never reaches the coordinates.
            if (p[0] == kNoAtomSolutionX) {
                LoadLog("WARNING: Reconstruction failed\n");
            } else {
                std::memcpy(CA, p, sizeof p);
                const f64 *CB = xyz[4];
                // Two points can satisfy the length and both angles. CB tells them apart: if the
                // first solution leaves CA too far from it, the second is taken. Glycine has no
                // CB, so it keeps the first.
                if (T.code != 'G' && slots > 4 && !IsUndefinedCoord(CB) && Dist2(CA, CB) > 4.0) {
                    AddAtomWithAnglesSol2(p, C, O, N, 1.52, 120.0, 34.3);
                    if (p[0] != kNoAtomSolutionX) std::memcpy(CA, p, sizeof p);
                }
            }
        } else if (IsUndefinedCoord(C)) {
            if (logIt)
                LoadLog("Reconstructing atom 'C' of residue %c %s of chain '%c'\n", T.code,
                        G->resNum, R.curChain);
            f64 p[3];
            AddAtomWithAngles(p, CA[0], CA[1], CA[2], N[0], N[1], N[2], O[0], O[1], O[2], 1.52,
                              111.0, 26.5);
            if (p[0] == kNoAtomSolutionX) {
                LoadLog("WARNING: Reconstruction failed\n");
            } else {
                std::memcpy(C, p, sizeof p);
                // C is bonded to O, so a first solution far from O is the wrong one of the two,
                // and the other replaces it.
                if (Dist2(C, O) > 4.0) {
                    AddAtomWithAnglesSol2(p, CA, N, O, 1.52, 111.0, 26.5);
                    if (p[0] != kNoAtomSolutionX) std::memcpy(C, p, sizeof p);
                }
            }
        }
    }

    // Template hydrogens get named records after the last slot but no position. atomCount leaves
    // them out; extraHydrogens says how many follow it.
    for (int h = 0; h < T.nbHydrogens; ++h) {
        AtomRecord &a = A[slots + h];
        std::memcpy(a.name, T.atoms[T.nbSideChain + h], 4);
        a.name[4] = 0;
        a.element = 1;
        a.flags = 0;
        SetUndefined(xyz[slots + h]);
    }
    G->extraHydrogens = T.nbHydrogens;

    if (const GenericAtom *oxt = FindGathered(" OXT")) {
        // Room for g + 1 is made before the group is added. A -1 from here comes after residue g
        // is already in the tables and counted in nbGroups.
        if (!EnsureGroupCapacity(layer, g + 1u)) return -1;
        if (DoAddOXTinGroup(layer, static_cast<u16>(g + 1)) == 0 && L.groups[g + 1]) {
            GroupRecord *O = L.groups[g + 1];
            // The position comes from the file, so the group must not be flagged as still to be
            // completed.
            O->flags &= ~static_cast<u32>(kGroupSideIncomplete);
            O->coords()[0][0] = oxt->x;
            O->coords()[0][1] = oxt->y;
            O->coords()[0][2] = oxt->z;
            L.atoms[g + 1][0].bfactor = oxt->bfactor;
            L.atoms[g + 1][0].occupancy = oxt->occupancy;
            L.atoms[g + 1][0].insertionCode = oxt->lineInsertion;
        } else {
            LoadLog("Warning: atom ' OXT' of residue %s %s of chain '%c' could not be given a "
                    "group of its own: it was not kept\n",
                    R.curName, R.curNum, R.curChain);
        }
    }
    LogAtomsNotKept(T.name, true);
    return 0;
}

// Fills the eleven backbone slots and the header of a new nucleotide group. groupSlots and
// atomEntries must be at least 11 and include the base, which the caller adds. The caller also
// sets atomCount and replaces the provisional kind 'n'.
i32 Read_NT_Backbone(u16 g, u32 groupSlots, u32 atomEntries, GroupRecord **outGroup,
                     AtomRecord **outAtoms) {
    PdbReaderState &R = gPdbReader;
    const i16 layer = R.layer;
    LayerRecord &L = PDB[layer];
    GroupRecord *G = NewGroupAt(layer, g, groupSlots, atomEntries);
    if (!G) return -1;
    AtomRecord *A = L.atoms[g];
    Fill_Header(G, 0x43, R.curSerial, R.curChain, R.curName, R.curNum, 'n');
    f64(*xyz)[3] = G->coords();
    int missing = 0;
    for (int k = 0; k < 11; ++k)
        missing += GetNtAtom(xyz[k], &A[k], kNtBackbone[k], k == 0 ? 3 : 4);
    if (missing > 4) {
        // Kept with the atoms the file gives; the others stay undefined.
        const std::string absent =
            UndefinedAtomNames(xyz, 11, [](int k) { return kNtBackbone[k].name; });
        LoadLog("Warning: nucleotide %s %s of chain '%c' lacks %s of its backbone: it is kept "
                "with those atoms undefined\n",
                R.curName, R.curNum, R.curChain, absent.c_str());
    }
    // A missing phosphorus is built back from O5', C5' and C4', all of which must be known. Its
    // two oxygens are then placed again even if the file gave them, so that they fit the new P.
    if (missing > 0 && IsUndefinedCoord(xyz[0]) && !IsUndefinedCoord(xyz[3]) &&
        !IsUndefinedCoord(xyz[4]) && !IsUndefinedCoord(xyz[5])) {
        // P has to come first, as both oxygens are measured from it. They share length and angle
        // and differ only in torsion, 42.0 against 173.335.
        PlaceAtom(xyz[0], xyz[3], xyz[4], xyz[5], 1.61, 120.5, 162.5);
        PlaceAtom(xyz[1], xyz[0], xyz[3], xyz[4], 1.48, 108.2, 42.0);
        PlaceAtom(xyz[2], xyz[0], xyz[3], xyz[4], 1.48, 108.2, 173.335);
    }
    CollectHydrogens(g, false);
    L.nbGroups = static_cast<u16>(g + 1);
    *outGroup = G;
    *outAtoms = A;
    return 0;
}

// Reads a nucleotide (backbone and base) at group g; 0 done, 99 not a nucleotide name, -1
// out of memory.
i32 ReadNucleotide(u16 g) {
    PdbReaderState &R = gPdbReader;
    // Names are right-aligned in three columns, so the base letter is the third character of both
    // "  A" and " DA". Other letters return 99 before anything is allocated.
    const char last = R.curName[2];
    const NtAtom *base = nullptr;
    int nBase = 0;
    // The slot count with O2' included: 11 backbone atoms, the base atoms and one more, so thymine
    // gives 11 + 9 + 1 = 21.
    u32 full = 0;
    u8 kind = 0;
    switch (last) {
    case 'T':
        base = kThymine;
        nBase = 9;
        full = 21;
        kind = 't';
        break;
    case 'C':
        base = kCytosine;
        nBase = 8;
        full = 20;
        kind = 'c';
        break;
    case 'U':
        base = kUracil;
        nBase = 8;
        full = 20;
        kind = 'u';
        break;
    case 'A':
        base = kAdenine;
        nBase = 10;
        full = 22;
        kind = 'a';
        break;
    case 'G':
        base = kGuanine;
        nBase = 11;
        full = 23;
        kind = 'g';
        break;
    default:
        return 99;
    }
    GroupRecord *G = nullptr;
    AtomRecord *A = nullptr;
    i32 rc = Read_NT_Backbone(g, full, full, &G, &A);
    if (rc != 0 || !G) return rc;
    f64(*xyz)[3] = G->coords();
    for (int k = 0; k < nBase; ++k)
        GetNtAtom(xyz[11 + k], &A[11 + k], base[k], 4);
    u32 count = full;
    const bool deoxy = R.curName[1] == 'D';
    // A D in the second column, or no O2' line under either spelling, makes it a deoxy nucleotide.
    // O2' has the last slot, so lowering the count by one drops it: " DT" ends with 20 atoms.
    if (deoxy || (!HasGathered(" O2'", 4) && !HasGathered(" O2*", 4))) {
        count = full - 1;
    } else {
        GetNtAtom(xyz[11 + nBase], &A[11 + nBase], kO2prime, 4);
    }
    G->kind = kind;
    G->atomCount = static_cast<u16>(count);
    LogAtomsNotKept(R.curName, false);
    return 0;
}

// Builds a residue with no file atoms behind it: the backbone gets ideal geometry, and the side
// chain and hydrogens stay undefined, with the group flagged incomplete. Residues should be built
// in ascending g, since each continues from g - 1. Returns 0, 99 for an unknown letter, -1 when
// memory is short.
i32 BuildAA2(u16 g, char code, char chain, u16 alignColumn) {
    const int t = FindTemplateByCode(code);
    if (t < 0) return 99;
    const ResidueTemplate &T = aaName[t];
    LayerRecord &L = PDB[gPdbReader.layer];
    const ResidueBlock block = NewResidueAt(g, T);
    if (!block.group) return -1;
    GroupRecord *G = block.group;
    AtomRecord *A = block.atoms;
    const u32 slots = block.slots;
    std::memset(G->name, 0, sizeof G->name);
    std::memcpy(G->name, T.name, 3);
    // Residue numbers count from 1 and are left-aligned: g = 6 gives "7   ".
    std::snprintf(G->resNum, sizeof G->resNum, "%-4d", g + 1);
    G->kind = static_cast<u8>(code);
    G->codon = kCodonUnknown;
    G->chain = chain;
    G->alignColumn = alignColumn;
    // Set, not maximised, so the last residue built decides the alignment length.
    L.alignLength = static_cast<u16>(alignColumn + 1);
    G->atomCount = static_cast<u16>(slots);
    G->flags = gPdbReader.displayFlags + kGroupSideIncomplete;
    // as for a residue read from a structure: the side chain's H-bonds and polar hydrogens
    // count once it is placed
    if (T.polar) G->flags |= kGroupPolar;
    const u32 bg = BackgroundColorIndex();
    G->sideColor = G->backboneColor = G->ribbonColor = G->surfaceColor = bg;
    G->labelColor = LabelColorIndex();
    G->topology = kNoTopology;

    auto setAtom = [&](u32 s, const char *name, char e, char type) {
        AtomRecord &a = A[s];
        std::memcpy(a.name, name, 4);
        a.name[4] = 0;
        // Template names may carry a lowercase second letter as a matching mark for Read_aa; the
        // stored name must not.
        a.name[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(a.name[1])));
        a.bfactor = kBfactorUnknown;
        a.occupancy = 100;
        a.insertionCode = ' ';
        a.element = FindElementSymbol(static_cast<u8>(e), 0);
        a.flags = 0;
        UpdateDonorAcceptor(&a.flags, static_cast<u8>(e), static_cast<u8>(type));
    };
    setAtom(0, " N  ", 'N', ' ');
    setAtom(1, " CA ", 'C', code == 'G' ? '2' : 'H');
    setAtom(2, " C  ", 'C', ' ');
    setAtom(3, " O  ", 'O', ' ');
    f64(*xyz)[3] = G->coords();
    for (int k = 0; k < T.nbSideChain; ++k) {
        setAtom(4 + k, T.atoms[k], T.atoms[k][4], T.atoms[k][5]);
        SetUndefined(xyz[4 + k]);
    }
    // The modulo test is false for g = 0, so g - 1 is never read there. A previous group with
    // fewer than three atoms cannot supply N, CA and C, and the residue then starts from the
    // reference positions.
    if (g % kPlaceholderRun != 0 && L.groups[g - 1] && L.groups[g - 1]->atomCount >= 3) {
        const f64(*p)[3] = L.groups[g - 1]->coords();
        // Continues the chain from the previous C, CA and N. The torsions -40, 180 and -65 are
        // psi, omega and phi, which give a helical backbone. Each atom is a reference for the
        // next, so the order N, CA, C is fixed.
        PlaceAtom(xyz[0], p[2], p[1], p[0], 1.335, 116.1, -40.0);
        PlaceAtom(xyz[1], xyz[0], p[2], p[1], 1.449, 121.9, 180.0);
        PlaceAtom(xyz[2], xyz[1], xyz[0], p[2], 1.522, 110.1, -65.0);
    } else {
        // N, CA and C with CA at the origin: N lies 1.458 along x, and C about 1.523 away. Used
        // when the rotamer library has not supplied at least three positions.
        static const f64 kReference[3][3] = {
            {1.458, 0.0, 0.0}, {0.0, 0.0, 0.0}, {-0.551, 0.0, -1.420}};
        // A new run starts at the first residue's positions, moved along y.
        const f64 shift = static_cast<f64>(g / kPlaceholderRun) * kPlaceholderRunSpacing;
        const f64(*from)[3] = kReference;
        if (gRotolibAtmCount >= 3 && RotolibAtm) from = RotolibAtm;
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                xyz[k][c] = from[k][c];
        for (int k = 0; k < 3; ++k)
            xyz[k][1] += shift;
    }
    // O needs all three atoms above, so it is placed last, whichever branch set them.
    PlaceAtom(xyz[3], xyz[2], xyz[1], xyz[0], 1.229, 120.4, 128.0);
    L.nbGroups = static_cast<u16>(g + 1);
    for (int h = 0; h < T.nbHydrogens; ++h) {
        AtomRecord &a = A[slots + h];
        std::memcpy(a.name, T.atoms[T.nbSideChain + h], 4);
        a.name[4] = 0;
        a.element = 1;
        a.flags = 0;
        SetUndefined(xyz[slots + h]);
    }
    G->extraHydrogens = T.nbHydrogens;
    return 0;
}

// Links each group to the one before it in the same chain and returns how many links are new, so a
// repeated call on unchanged groups returns 0.
u32 ConnectAA_and_NT(i16 layer, u8 fixOxygenFlag) {
    LayerRecord &L = PDB[layer];
    u32 linked = 0;
    for (u32 g = 1; L.groups && g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        GroupRecord *P = L.groups[g - 1];
        if (!G || !P || G->chain != P->chain || P->kind == kKindHetero) continue;
        bool link = false;
        if (IsAminoAcidKind(G->kind)) {
            // A layer made from a bare sequence is linked by order alone; otherwise slot 2 (C) of
            // the previous group must lie close to slot 0 (N) of this one. The atom counts are
            // checked first so that both slots exist.
            if (L.flags & kLayerRawSequence)
                link = true;
            else if (P->atomCount > 2 && G->atomCount > 0)
                link = DefinedWithin2(P->coords()[2], G->coords()[0], 4.0);
        } else if (IsNucleotideKind(G->kind)) {
            // For nucleotides the link runs from O3' in slot 8 to P in slot 0, with a slightly
            // wider limit than for a peptide bond.
            if (P->atomCount > 8 && G->atomCount > 0)
                link = DefinedWithin2(P->coords()[8], G->coords()[0], 4.41);
        }
        if (!link) continue;
        // A link counts as new if either side lacked its flag, so a half-set pair is completed and
        // counted once.
        const bool isNew = !(P->flags & kGroupBondedNext) || !(G->flags & kGroupBondedPrev);
        P->flags |= kGroupBondedNext;
        G->flags |= kGroupBondedPrev;
        if (isNew) {
            ++linked;
            // Applied to the previous residue, whose following neighbour is now known, and only
            // for a new link, so oxygens of existing links are left alone. The returned point is
            // not used here.
            if (fixOxygenFlag && IsAminoAcidKind(P->kind)) {
                f64 out[3];
                fixOxygen(out, layer, static_cast<u16>(g - 1));
            }
        }
    }
    return linked;
}

} // namespace ormex
