// Loading residue topology files and resolving their atom names to atom slots.
#include "energy/topology.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/fileutil.h"
#include "energy/assembly.h"
#include "energy/energy_params.h"
#include "energy/problem_file.h"
#include "model/records.h"
#include "settings/settings.h"

namespace ormex {

// Fills a table of residue topologies from text files, one file per residue name, each bound to
// the atom slots of the group it is loaded for. LoadTopology reads the file into a Loader, checks
// that it is plain text, then takes its sections in a fixed order: atoms, bonds, angles,
// impropers, torsions. Atoms come first because GetAtmPos resolves the names in later sections
// against them. Each term gets its force-field parameters as it is read, and the exclusion
// templates are built last, from the bonds and the signed atom types. A failure at any step writes
// one complaint to the problem file and leaves the table entry zeroed.
TopologyRecord Topology[kMaxTopologies];
// Entries below this count are the ones FindLoadedTopology searches. LoadTopology raises it only
// when it fills the slot right at the count, so reloading an earlier slot leaves it alone.
u16 gNbLoadedTopologies = 0;

namespace {

constexpr std::size_t kMaxTopologyLine = 255;

// Frees what an entry owns and nulls the pointers, so a second call does nothing. slotRoom must
// still be the size the exclusion rows were allocated with; it is not reset here, which is why
// callers clear the whole record afterwards.
void FreeEntry(TopologyRecord &t) {
    std::free(t.bonds);
    std::free(t.angles);
    std::free(t.torsions);
    std::free(t.impropers);
    t.bonds = nullptr;
    t.angles = nullptr;
    t.torsions = nullptr;
    t.impropers = nullptr;
    if (t.exclusions) {
        for (u16 k = 0; k < t.slotRoom; ++k)
            std::free(t.exclusions[k]);
    }
    std::free(t.exclusions);
    std::free(t.charges);
    std::free(t.types);
    t.exclusions = nullptr;
    t.charges = nullptr;
    t.types = nullptr;
}

// Only the first column counts: a '!' or '#' after a blank does not make a comment.
bool IsComment(const std::string &l) {
    return !l.empty() && (l[0] == '!' || l[0] == '#');
}
// A single '/' in the first column is enough to end a section.
bool IsKeyword(const std::string &l) {
    return !l.empty() && l[0] == '/';
}

// The five characters of an atom field at column col (1-based), blank-padded.
void Field5(const std::string &l, std::size_t col, char out[5]) {
    for (std::size_t k = 0; k < 5; ++k)
        out[k] = (col - 1 + k < l.size()) ? l[col - 1 + k] : ' ';
}

// The length is bounded because an atom name may fill all four characters and have no terminator.
std::string Name4(const char *n) {
    return std::string(n, strnlen(n, 4));
}

// Reads a topology file whole. 0 read; 1 no such file; 2 there but not a regular file.
int ReadLines(const char *path, std::vector<std::string> &lines) {
    // The type is checked before opening, so that a folder or a device gets its own answer. A file
    // that exists but cannot be opened also gives 1.
    struct stat st {};
    if (::stat(path, &st) != 0) return 1;
    if (!S_ISREG(st.st_mode)) return 2;
    FILE *f = OpenRegularFile(path);
    if (!f) return 1;
    char buf[kLineMax];
    while (myfgets(f, buf) == 0)
        lines.emplace_back(buf);
    std::fclose(f);
    return 0;
}

// A line of text: no control characters but tabs (a binary file has them, or NUL bytes
// that cut its lines short).
bool IsTextLine(const std::string &l) {
    // The bytes are taken as unsigned, so those above 0x7F pass; as signed values they would be
    // negative and count as control characters.
    for (unsigned char c : l)
        if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    return true;
}

// The loader's state for one file.
struct Loader {
    i16 layer;
    u16 g;
    std::string path;
    std::vector<std::string> lines;
    // Index of the next unread line; section() and keyword() move it forward.
    std::size_t pos = 0;
    TopologyAtomLine atoms[kMaxTopologyAtoms];
    u16 nbAtoms = 0;
    // The message LoadTopology writes to the problem file. fail() sets it alone, while broken()
    // sets `damaged` too, and that is how a faulty file is told apart from a mismatch with the
    // structure or the parameters.
    std::string complaint;
    std::string damaged; // the file's own fault, with its line

    // Returns false in every case, so that callers can leave with `return ld.fail(...)`.
    bool fail(const std::string &text) {
        complaint = text;
        return false;
    }
    // The file is damaged at line index `at` (0-based): the complaint and the damage note.
    bool broken(std::size_t at, const std::string &reason) {
        damaged = "The topology file " + path + " is damaged at line " + std::to_string(at + 1) +
                  ": " + reason + ".";
        return fail(damaged);
    }
    // The atom name of slot `slot` of group g + offset, four characters.
    std::string atomName(u16 slot, i16 offset) const {
        // Used for messages only. The group is range-checked but the slot is not, so it must come
        // from GetAtmPos.
        const LayerRecord &L = PDB[layer];
        const i32 t = static_cast<i32>(g) + offset;
        if (t < 0 || t >= L.nbGroups || !L.atoms[t]) return "????";
        return Name4(L.atoms[t][slot].name);
    }
    // The indices of the lines of a section from pos up to the next keyword line (comments
    // left out); pos ends on that keyword line (or the end).
    std::vector<std::size_t> section() {
        // Indices rather than texts are kept so that an error can name its line. A blank line is
        // not a comment: it is returned as well and then fails as a bad atom or term line.
        std::vector<std::size_t> out;
        while (pos < lines.size() && !IsKeyword(lines[pos])) {
            if (!IsComment(lines[pos])) out.push_back(pos);
            ++pos;
        }
        return out;
    }
    bool keyword(const char *word, const char *missing) {
        // Only the start of the line is compared. When the file ends early, the reported line is
        // the one after the last.
        if (pos >= lines.size() || lines[pos].compare(0, std::strlen(word), word) != 0)
            return broken(std::min(pos, lines.size()),
                          std::string(missing) + " statement not found" +
                              (pos >= lines.size() ? " (the file ends before it)" : ""));
        // The title line is skipped unread, so a section needs one even when it holds no terms.
        // pos may pass the end here; section() then returns an empty list.
        pos += 2; // the keyword and the column-title line
        return true;
    }
    // Resolves n atom fields of a term line; -1 complaint, 0 dropped, 1 resolved.
    int resolve(const std::string &l, const std::size_t *cols, u16 n, u16 *atom, i16 *offset) {
        // The loop goes on after a dropped atom, so an unknown name later in the same line is
        // still reported.
        bool dropped = false;
        for (u16 k = 0; k < n; ++k) {
            char f[5];
            Field5(l, cols[k], f);
            atom[k] = GetAtmPos(f, layer, g, atoms, nbAtoms, &offset[k]);
            if (atom[k] == kAtomNotFound) {
                fail("Unknown atom name in file " + path + " in line " + l);
                return -1;
            }
            if (atom[k] == kAtomDropped) dropped = true;
        }
        return dropped ? 0 : 1;
    }
};

// The code (of a term, or an atom type) at column col: a number of 1 to 32767.
bool ReadCode(const std::string &l, std::size_t col, i16 *code) {
    // A line too short to reach the column has no code. strtol skips leading blanks and stops at
    // the first non-digit, so a right-aligned number reads well. Keeping codes at 1 or more leaves
    // the sign free for the mark LoadAtoms puts on atom types.
    if (col - 1 >= l.size()) return false;
    const char *p = l.c_str() + col - 1;
    char *end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p || v < 1 || v > 32767) return false;
    *code = static_cast<i16>(v);
    return true;
}

// Adds v to a working list (room kMaxExclusionWork values, the terminator included).
bool Push(std::vector<u16> &list, u16 v) {
    // One place stays free for the terminator, so a list holds at most kMaxExclusionWork - 1
    // values.
    if (list.size() + 1 >= kMaxExclusionWork) return false;
    list.push_back(v);
    return true;
}

bool Contains(const std::vector<u16> &list, u16 v) {
    for (u16 x : list)
        if (x == v) return true;
    return false;
}

// The exclusion template of atom i from the bonds inside the group.
bool BuildTemplate(const TopologyRecord &t, u16 i, std::vector<u16> &out) {
    // F, S and T collect the atoms one, two and three bonds away; X collects those of F and S with
    // a slot above i, so that a pair is listed under its lower slot only. For a chain 0-1-2-3 and
    // i = 0: F = {1}, S = {0, 2}, X = {1, 2}, T = {3}, and the result is 1, 2, end, 3, end. For i
    // = 1 it is 2, 3, end, end.
    std::vector<u16> F, S, X, T;
    // Calls fn with each atom bonded to a, whichever end of the bond a is on. Bonds reaching into
    // another group are skipped. It stops with false as soon as fn does, which here means a full
    // list.
    auto partners = [&](u16 a, auto &&fn) {
        for (const TopologyBond *b = t.bonds; b && b->atom[0] != kTermEnd; ++b) {
            if (b->offset[0] != 0 || b->offset[1] != 0) continue;
            if (b->atom[0] == a && !fn(b->atom[1])) return false;
            if (b->atom[1] == a && !fn(b->atom[0])) return false;
        }
        return true;
    };
    if (!partners(i, [&](u16 n) { return Push(F, n); })) return false;
    out.clear();
    // An atom with no bond inside the group still gets both terminators, so its template has the
    // same two-list layout.
    if (F.empty()) {
        out = {kTermEnd, kTermEnd};
        return true;
    }
    for (u16 n : F) {
        if (n > i && !Push(X, n)) return false;
        if (!partners(n, [&](u16 m) { return Push(S, m) && (m <= i || Push(X, m)); })) return false;
    }
    // Duplicates are not removed: in a six-membered ring 0 to 5, atom 3 is reached from both sides
    // of atom 0 and enters T twice. In a five-membered ring an atom two bonds away one way round
    // is three away the other, and so is in both X and T.
    for (u16 s : S)
        if (!partners(s, [&](u16 u) { return u <= i || Contains(F, u) || Push(T, u); }))
            return false;
    // A negative type is an atom marked with '*' in the file. Two marked atoms three bonds apart
    // are excluded as well; the atom is added to X once and also stays in T.
    for (u16 u : T)
        if (t.types[i] < 0 && u < t.slotRoom && t.types[u] < 0 && !Contains(X, u) && !Push(X, u))
            return false;
    out = X;
    out.push_back(kTermEnd);
    out.insert(out.end(), T.begin(), T.end());
    out.push_back(kTermEnd);
    return true;
}

} // namespace

// Blanks are removed wherever they stand, so "CYS " gives "CYS.tpl" while "CYS1" gives "CYS1.tpl".
std::string TopologyFileName(const char *residueName) {
    std::string n;
    for (const char *c = residueName; *c; ++c)
        if (*c != ' ') n += *c;
    return n + ".tpl";
}

// Finds the slot an atom field refers to. The first character picks the group: '-' the one before,
// '+' the one after, '?' the group in ssPartner, anything else group g itself. *offset receives
// the group's distance from g. kAtomDropped means the neighbour does not exist here and the term
// should be left out; kAtomNotFound means the group is there but has no such atom, which callers
// treat as an error.
u16 GetAtmPos(const char field[5], i16 layer, u16 g, const TopologyAtomLine *atoms, u16 nbAtoms,
              i16 *offset) {
    const LayerRecord &L = PDB[layer];
    const char sign = field[0];
    if (sign == '-' || sign == '+' || sign == '?') {
        const GroupRecord *G = L.groups[g];
        // 65535 stands for no group, both here and in ssPartner.
        i32 target = 65535;
        if (sign == '-')
            target = g > 0 ? g - 1 : 65535;
        else if (sign == '+')
            target = g + 1;
        else if (G->ssPartner != 65535)
            target = G->ssPartner;
        *offset = static_cast<i16>(target - static_cast<i32>(g));
        if (target == 65535 || target >= L.nbGroups || !L.groups[target]) return kAtomDropped;
        const GroupRecord *T = L.groups[target];
        // These two tests come before the chain flags. A term reaching an HHT group is dropped,
        // while one reaching an OXT group gets slot 0 whatever name was asked for, so the last
        // residue of a chain keeps its '+' terms.
        if (std::strncmp(T->name, "HHT", 3) == 0) return kAtomDropped;
        if (std::strncmp(T->name, "OXT", 3) == 0) return 0;
        // Across a chain start (or a chain end without an OXT group) there is no neighbour:
        // a chain-start residue after a water or hetero group keeps its own terms.
        const bool pseudo = G->flags & (kGroupHHT | kGroupOXT);
        if (!pseudo && sign == '-' && !(G->flags & kGroupBondedPrev)) return kAtomDropped;
        if (!pseudo && sign == '+' && !(G->flags & kGroupBondedNext)) return kAtomDropped;
        // The sign takes the place of the name's first character, which is matched as a blank:
        // "+CA  " looks for " CA ". The fifth character is ignored.
        char want[4] = {' ', field[1], field[2], field[3]};
        const u32 n = AtomsOf(*T);
        for (u32 s = 0; s < n; ++s)
            if (std::memcmp(L.atoms[target][s].name, want, 4) == 0) return static_cast<u16>(s);
        return kAtomNotFound;
    }
    *offset = 0;
    // Within the group itself all five characters must match a name read from the atom lines, not
    // a name of the structure. NULs from the third character on become blanks, so a short string
    // can be passed too.
    char want[5];
    std::memcpy(want, field, 5);
    for (int k = 2; k < 5; ++k)
        if (want[k] == 0) want[k] = ' ';
    for (u16 k = 0; k < nbAtoms; ++k)
        if (std::memcmp(atoms[k].name, want, 5) == 0) return atoms[k].slot;
    return kAtomNotFound;
}

namespace {

// Reads the atom lines and ties each one to a slot of the group. Charges and types are stored by
// slot, not by file order; a slot that no line names keeps charge 0 and type 0.
bool LoadAtoms(Loader &ld, TopologyRecord &t) {
    const LayerRecord &L = PDB[ld.layer];
    const GroupRecord *G = L.groups[ld.g];
    const AtomRecord *A = L.atoms[ld.g];
    const u32 nGroupAtoms = AtomsOf(*G);
    std::vector<std::size_t> atomLines = ld.section();
    if (atomLines.size() > kMaxTopologyAtoms)
        return ld.broken(atomLines[kMaxTopologyAtoms], "more than 64 atoms");
    t.atomCount = static_cast<u16>(atomLines.size());
    // Arrays indexed by slot: room for every slot of the group as well.
    const u32 room = std::max<u32>(t.atomCount, nGroupAtoms);
    // Set before the exclusion rows are allocated, because FreeEntry relies on it if a later step
    // fails. The rows start out null, so a partly filled array can be freed.
    t.slotRoom = static_cast<u16>(room);
    t.charges = static_cast<f32 *>(std::calloc(room, sizeof(f32)));
    if (!t.charges) return ld.fail("Not enough memory to load Charge List for " + ld.path);
    t.exclusions = static_cast<u16 **>(std::calloc(room, sizeof(u16 *)));
    if (!t.exclusions)
        return ld.fail("Not enough memory to load Non Bonded Exclusion List for " + ld.path);
    t.types = static_cast<i16 *>(std::calloc(room, sizeof(i16)));
    if (!t.types) return ld.fail("Not enough memory to load Atoms definitions" + ld.path);
    for (const std::size_t at : atomLines) {
        const std::string &l = ld.lines[at];
        TopologyAtomLine &e = ld.atoms[ld.nbAtoms];
        Field5(l, 1, e.name);
        for (int k = 0; k < 4; ++k)
            e.typeName[k] = (9 + k < static_cast<int>(l.size())) ? l[9 + k] : ' ';
        f32 charge = 0;
        e.type = 0;
        // The length test comes first because the charge is read from the 20th character on.
        if (l.size() < 20 || std::sscanf(l.c_str() + 19, "%f", &charge) != 1 ||
            !std::isfinite(charge) || charge < -3.0f || charge > 3.0f || !ReadCode(l, 31, &e.type))
            return ld.broken(at, "a bad atom line (charge from column 20 of -3 to 3, type code "
                                 "from column 31 of 1 to 32767)");
        // Charge list 1 is read from column 37 and list 2 from column 47. A missing or
        // out-of-range value is no error: the default charge stays and a note is written that does
        // not set errorflag. Unlike the default charge, exactly -3 or 3 is refused here.
        if (gUseChargeList == 1 || gUseChargeList == 2) {
            const std::size_t col = gUseChargeList == 1 ? 37 : 47;
            f32 alt = 0;
            if (l.size() >= col && std::sscanf(l.c_str() + col - 1, "%f", &alt) == 1 &&
                alt > -3.0f && alt < 3.0f) {
                charge = alt;
            } else {
                char text[96];
                std::snprintf(text, sizeof text,
                              "No charge found for %.3s%.3s Using Default value: %.3f\n", e.name,
                              e.typeName, charge);
                WriteProblem(text, false);
            }
        }
        e.charge = charge;
        // The group's first atom whose name matches (a leading digit of the structure name
        // is written in column 5 of the file). Isoleucine's CD1 keeps its structure name
        // (the name files are read and written with) and is the force field's CD.
        u32 s = 0;
        const bool isoleucineCD = G->kind == 'I' && std::memcmp(e.name, " CD  ", 5) == 0;
        for (; s < nGroupAtoms; ++s) {
            // With a leading '1' or '2' in the structure name, column 5 is compared instead of
            // column 1: "1HB " matches the file's " HB 1".
            const char *n = A[s].name;
            const char first = (n[0] == '1' || n[0] == '2') ? e.name[4] : e.name[0];
            if (n[0] == first && std::memcmp(n + 1, e.name + 1, 3) == 0) break;
            if (isoleucineCD && std::memcmp(n, " CD1", 4) == 0) break;
        }
        // A mismatch with the structure, not damage to the file, hence fail() and not broken().
        if (s == nGroupAtoms)
            return ld.fail("Atom Name '" + std::string(e.name, 4) + "' found in " + ld.path +
                           " not present in your PDB file");
        // A '*' in column 29 is kept as a negative type until the exclusion templates are built.
        // The code is at least 1, so the sign is never ambiguous.
        const bool marked = l.size() >= 29 && l[28] == '*';
        t.charges[s] = charge;
        t.types[s] = marked ? static_cast<i16>(-e.type) : e.type;
        e.slot = static_cast<u16>(s);
        // Counted only once the entry is complete, so GetAtmPos never sees a half-read atom.
        ++ld.nbAtoms;
    }
    return true;
}

// Allocates one term more than there are lines, for the terminator; n is an upper limit, since
// some lines may be dropped. On null the complaint is already set.
template <typename Term> Term *AllocTerms(Loader &ld, std::size_t n, const char *what) {
    Term *list = static_cast<Term *>(std::calloc(n + 1, sizeof(Term)));
    if (!list) ld.fail(std::string("Not enough memory to load ") + what + " List for " + ld.path);
    return list;
}

std::string Join(const Loader &ld, const u16 *atom, const i16 *offset, int n, std::size_t cut) {
    std::string s;
    for (int k = 0; k < n; ++k) {
        if (k) s += " - ";
        s += ld.atomName(atom[k], offset[k]).substr(0, cut);
    }
    return s;
}

// One term section: keyword, lines up to the next keyword, each resolved and given the
// parameters of its code (`fill` answers the missing-parameter complaint, "" when found).
template <typename Term, u16 N, typename Fill>
bool LoadTerms(Loader &ld, Term **list, const char *keyword, const char *what,
               const std::size_t (&cols)[N], std::size_t codeCol, Fill fill) {
    // The keyword is passed on without its two slashes for the message, as in "BOND statement not
    // found".
    if (!ld.keyword(keyword, keyword + 2)) return false;
    std::vector<std::size_t> ls = ld.section();
    *list = AllocTerms<Term>(ld, ls.size(), what);
    // The list already belongs to the topology record, so FreeEntry releases it if a later line
    // fails.
    if (!*list) return false;
    // Counts the terms kept, not the lines read: dropped terms leave no gap, and the terminator
    // goes right after the last one kept.
    std::size_t n = 0;
    for (const std::size_t at : ls) {
        const std::string &l = ld.lines[at];
        Term term{};
        // Checked before the names, so a bad code is reported even on a line whose term would be
        // dropped. A missing parameter is reported only for terms that are kept, since the lookup
        // comes last.
        if (!ReadCode(l, codeCol, &term.code))
            return ld.broken(at, "no term code of 1 to 32767 in column " + std::to_string(codeCol));
        const int r = ld.resolve(l, cols, N, term.atom, term.offset);
        if (r < 0) return false;
        if (r == 0) continue;
        const std::string missing = fill(term);
        if (!missing.empty()) return ld.fail(missing);
        (*list)[n++] = term;
    }
    (*list)[n].atom[0] = kTermEnd;
    return true;
}

// First columns, counted from 1, of the five-character atom fields in a term line.
const std::size_t kBondCols[2] = {1, 10};
// File order: first, centre, third; stored centre first.
const std::size_t kAngleCols[3] = {10, 1, 19};
const std::size_t kFourCols[4] = {1, 10, 19, 28};

// Force and length are copied into each bond, so using a bond needs no further lookup by code. The
// other term loaders work the same way.
bool LoadBonds(Loader &ld, TopologyRecord &t) {
    return LoadTerms(
        ld, &t.bonds, "//BOND", "Bonds", kBondCols, 21, [&](TopologyBond &b) -> std::string {
            const BondParam *p = FindBondParam(b.code);
            if (!p)
                return "Missing Bond Parameter for " + ld.atomName(b.atom[0], b.offset[0]) +
                       " <-> " + ld.atomName(b.atom[1], b.offset[1]) + " in file 'bonds.prm'";
            b.force = p->force;
            b.length = p->length;
            return "";
        });
}

bool LoadAngles(Loader &ld, TopologyRecord &t) {
    return LoadTerms(ld, &t.angles, "//ANGLE", "Angles", kAngleCols, 28,
                     [&](TopologyAngle &a) -> std::string {
                         const AngleParam *p = FindAngleParam(a.code);
                         if (!p) {
                             // Puts the atoms back in file order for the message. A line naming N,
                             // CA, C is stored as CA, N, C and reported as N - CA - C.
                             const u16 o[3] = {a.atom[1], a.atom[0], a.atom[2]};
                             const i16 f[3] = {a.offset[1], a.offset[0], a.offset[2]};
                             return "Missing Angle Parameter for " + Join(ld, o, f, 3, 3) +
                                    " in file 'angles.prm'";
                         }
                         a.force = p->force;
                         a.cosIdeal = p->cosIdeal;
                         return "";
                     });
}

bool LoadImpropers(Loader &ld, TopologyRecord &t) {
    return LoadTerms(ld, &t.impropers, "//IMPROPER", "Impropers", kFourCols, 37,
                     [&](TopologyImproper &m) -> std::string {
                         const ImproperParam *p = FindImproperParam(m.code);
                         if (!p)
                             return "Missing Improper Parameter for " +
                                    Join(ld, m.atom, m.offset, 4, 3) + " in file 'improper.prm'";
                         m.force = p->force;
                         m.ideal = p->ideal;
                         return "";
                     });
}

bool LoadTorsions(Loader &ld, TopologyRecord &t) {
    return LoadTerms(ld, &t.torsions, "//TORSION", "Torsions", kFourCols, 37,
                     [&](TopologyTorsion &m) -> std::string {
                         const TorsionParam *p = FindTorsionParam(m.code);
                         if (!p)
                             return "Missing Torsion Parameter for " +
                                    Join(ld, m.atom, m.offset, 4, 3) + " in file 'torsion.prm'";
                         m.multiplicity = p->multiplicity;
                         m.phase = p->phase;
                         m.force = p->force;
                         return "";
                     });
}

// Needs the bonds loaded and the types still signed. Slots without an atom line keep a null
// exclusion row.
bool LoadTemplates(Loader &ld, TopologyRecord &t) {
    std::vector<u16> list;
    for (u16 k = 0; k < ld.nbAtoms; ++k) {
        const u16 i = ld.atoms[k].slot;
        // Two atom lines can lead to the same slot; the second is skipped, since a new row would
        // leak the first.
        if (t.exclusions[i]) continue;
        if (!BuildTemplate(t, i, list))
            return ld.fail("Too many neighbours of one atom in topology " + ld.path);
        t.exclusions[i] = static_cast<u16 *>(std::malloc(list.size() * sizeof(u16)));
        if (!t.exclusions[i])
            return ld.fail("Not enough memory to store nonBonded Exclusion List for " + ld.path);
        std::memcpy(t.exclusions[i], list.data(), list.size() * sizeof(u16));
    }
    return true;
}

} // namespace

// Loads the topology for group g of a layer into slot s, replacing what was there. The group must
// exist and its atoms be in place, because names are resolved to its slots. On failure the slot is
// left zeroed and gNbLoadedTopologies unchanged. `damaged`, which may be null, receives a note
// only when the file itself is at fault.
bool LoadTopology(u16 s, i16 layer, u16 g, std::string *damaged) {
    TopologyRecord &t = Topology[s];
    FreeEntry(t);
    std::memset(&t, 0, sizeof t);
    const GroupRecord *G = PDB[layer].groups[g];
    // The topology keeps at most 7 characters of the group's name.
    std::snprintf(t.name, sizeof t.name, "%.*s", static_cast<int>(sizeof t.name - 1), G->name);
    Loader ld{layer, g,  SetFilePath(gTopologyParID, TopologyFileName(G->name).c_str()),
              {},    0,  {},
              0,     {}, {}};
    bool ok = true;
    const int read = ReadLines(ld.path.c_str(), ld.lines);
    // Index of the first line that is too long or not text; it equals the number of lines when all
    // pass.
    std::size_t bad = 0;
    while (bad < ld.lines.size() && ld.lines[bad].size() <= kMaxTopologyLine &&
           IsTextLine(ld.lines[bad]))
        ++bad;
    // The read result is tested before the empty case, since a file that was not read has no lines
    // either.
    if (read == 1) {
        ok = ld.fail("Unknown Topology: Cannot open file " + ld.path);
    } else if (read == 2) {
        ok = ld.broken(0, "it is not a regular file");
    } else if (ld.lines.empty()) {
        ok = ld.broken(0, "the file is empty");
    } else if (bad < ld.lines.size()) {
        ok = ld.broken(bad, ld.lines[bad].size() > kMaxTopologyLine
                                ? "a line longer than 255 characters"
                                : "it is not text (control characters or NUL bytes)");
    } else if (ld.lines.size() < 7 || ld.lines[6].compare(0, 6, "//NAME") != 0) {
        ok = ld.broken(std::min<std::size_t>(6, ld.lines.size()),
                       "no //NAME line as the seventh line");
    } else {
        // Atom lines start right after //NAME, with no title line to skip, unlike the later
        // sections. The six lines above it are not interpreted.
        ld.pos = 7;
        // This is also the order the sections must have in the file, and the first failure stops
        // the chain.
        ok = LoadAtoms(ld, t) && LoadBonds(ld, t) && LoadAngles(ld, t) && LoadImpropers(ld, t) &&
             LoadTorsions(ld, t);
        // The exclusion templates need the ring marks, so the types stay signed until then.
        if (ok) ok = LoadTemplates(ld, t);
    }
    if (!ok) {
        // A note already in *damaged is kept, so over several calls the first damaged file is the
        // one reported.
        if (damaged && !ld.damaged.empty() && damaged->empty()) *damaged = ld.damaged;
        WriteProblem(ld.complaint + "\n");
        FreeEntry(t);
        std::memset(&t, 0, sizeof t);
        return false;
    }
    // The marks have served their purpose in the templates; from here on the types are plain
    // positive codes.
    for (u32 k = 0; k < t.slotRoom; ++k)
        if (t.types[k] < 0) t.types[k] = static_cast<i16>(-t.types[k]);
    if (s == gNbLoadedTopologies) ++gNbLoadedTopologies;
    return true;
}

// Empties the highest loaded slot. Unlike DestroyTopologies it does not touch the groups, so one
// that still holds this index must be reset by the caller.
void UnloadLastTopology() {
    if (gNbLoadedTopologies == 0) return;
    TopologyRecord &t = Topology[--gNbLoadedTopologies];
    FreeEntry(t);
    std::memset(&t, 0, sizeof t);
}

// Index of the first loaded entry with exactly this name, blanks included, or -1. Stored names are
// cut to 7 characters, so a longer one finds nothing.
i32 FindLoadedTopology(const char *name) {
    for (u16 k = 0; k < gNbLoadedTopologies; ++k)
        if (std::strcmp(Topology[k].name, name) == 0) return k;
    return -1;
}

// Frees the per-atom arrays of the whole table but keeps the terms, names and loaded count.
// Entries can still be found by name afterwards, with null charges, types and exclusions although
// slotRoom keeps its value.
void FreeTopologyAtomArrays() {
    for (TopologyRecord &t : Topology) {
        if (t.exclusions) {
            for (u16 k = 0; k < t.slotRoom; ++k)
                std::free(t.exclusions[k]);
        }
        std::free(t.exclusions);
        std::free(t.charges);
        std::free(t.types);
        t.exclusions = nullptr;
        t.charges = nullptr;
        t.types = nullptr;
    }
}

// Empties the table and also the references to it: groups store an index into it, so each is set
// to kNoTopology and its layer is flagged for a rebuild. nbLayer is itself a valid layer index,
// hence the <=.
void DestroyTopologies() {
    for (TopologyRecord &t : Topology) {
        FreeEntry(t);
        std::memset(&t, 0, sizeof t);
    }
    gNbLoadedTopologies = 0;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        LayerRecord &L = PDB[l];
        L.flags |= kLayerRebuildTopology;
        for (u32 g = 0; L.groups && g < L.nbGroups; ++g)
            if (L.groups[g]) L.groups[g]->topology = kNoTopology;
    }
}

// Zeroes the table without freeing anything, so it suits only a table that owns no memory; a
// filled one goes through DestroyTopologies.
void NilTopologies() {
    std::memset(Topology, 0, sizeof Topology);
    gNbLoadedTopologies = 0;
}

} // namespace ormex
