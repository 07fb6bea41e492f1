// Reading "#SEARCH3D" constraint blocks, the motif search over loaded layers and the
// display of one hit.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/progress.h"
#include "core/reset.h"
#include "measure/measure_tools.h"
#include "measure/motif.h"
#include "measure/pick.h"
#include "model/hbond_grid.h"
#include "model/layers.h"
#include "model/pdb_support.h"
#include "model/records.h"
#include "model/selection.h"
#include "platform/platform.h"

namespace ormex {

// Turns constraint text into a table of residues with squared distance bounds, then assigns groups
// of a layer to those residues by depth-first search with backtracking. Search3D walks the blocks
// of a file: it peeks at a header, seeks back and lets the parser read the block, which leaves the
// file at the next one. One LayerSearch per layer then borrows the table and writes each full
// assignment as a line, up to a limit. HighlightConstraints goes the other way, from a hit's
// groups to selection and labels. The widening below is applied while parsing, so changing it does
// not affect a table already read.
f32 gExtraDistContraint = 0.0f;

namespace {

void ResetMotifReader() {
    gExtraDistContraint = 0.0f;
}
GlobalResetRegistrar gResetMotifReader(&ResetMotifReader);

// Only the first character counts: an empty line is no comment and is therefore counted as a line
// of the section it stands in.
bool IsComment(const char *line) {
    return line[0] == '#';
}

// Runs of blanks and tabs count as one separator, and an empty line gives no words, so callers
// check the size before they index.
std::vector<std::string> Words(const char *line) {
    std::vector<std::string> out;
    const char *p = line;
    while (*p) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p) break;
        const char *start = p;
        while (*p && *p != ' ' && *p != '\t')
            ++p;
        out.emplace_back(start, p);
    }
    return out;
}

// A whole decimal number of 16 bits (signed), or false.
bool ReadI16(const std::string &word, i32 &out) {
    char *end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    // The whole word must be used up, so "12a" is refused. The range takes in signed and unsigned
    // 16-bit values; the DELTA reader narrows it further to 32767.
    if (end == word.c_str() || *end || v < -32768 || v > 65535) return false;
    out = static_cast<i32>(v);
    return true;
}

// Trailing characters, "nan" and values that overflow to infinity are refused. out is written even
// then, so it counts only after a true answer.
bool ReadReal(const std::string &word, f64 &out) {
    char *end = nullptr;
    out = std::strtod(word.c_str(), &end);
    return end != word.c_str() && !*end && std::isfinite(out);
}

void LineMessage(const char *what, u32 lineNumber, const char *line) {
    ShowLineMessage(what, lineNumber, line, "constraint file");
}

// A constraint file read line by line, with the number of the line last read (counted from
// the position the reader started at).
struct LineCursor {
    std::FILE *file;
    char line[kLineMax];
    u32 number = 0;
    bool Next() {
        // At the end of the file the line is emptied, so no caller reads the previous one again,
        // and the number stays at the last line really read.
        if (myfgets(file, line) == 1) {
            line[0] = 0;
            return false;
        }
        ++number;
        return true;
    }
    // Reads past comment lines; false at the end of the file.
    bool NextNonComment() {
        // On true the line found is already in the cursor and must be used before the next read
        // replaces it.
        while (Next())
            if (!IsComment(line)) return true;
        return false;
    }
};

// A flat list in file order, needed because the lines of one pair may be scattered while the table
// wants them grouped and counted.
struct ScratchDistance {
    u16 from, to;
    u16 fromAtom, toAtom;
    f32 minSq, optimalSq, maxSq;
};

// The allowed kinds of a GROUP kinds word.
u32 KindsOfWord(const std::string &word) {
    // Each letter sets one bit: "AG" gives bits 0 and 6, 0x41. 'X' or '*' allows all kinds and
    // ends the word. Other characters add nothing, and a mask without kind bits matches no group.
    u32 mask = 0;
    for (char c : word) {
        if (c == 'X' || c == '*') return mask | kMotifAllKinds;
        if (c >= 'A' && c <= 'Y') mask |= 1u << (c - 'A');
    }
    return mask;
}

u32 StructuresOfWord(const std::string &word) {
    // Letters add up, "hs" being helix or strand (0x30000000); any letter other than h, s and c
    // allows all three structures.
    u32 mask = 0;
    for (char c : word)
        mask |= c == 'h'   ? kMotifHelix
                : c == 's' ? kMotifStrand
                : c == 'c' ? kMotifCoil
                           : kMotifStructures;
    return mask;
}

// The slot of a DIST end's atom in a GROUP residue: the answer of the lowest allowed kind
// that knows the name; kMotifNone when none does.
u16 ResolveGroupAtom(u32 allowed, const std::string &name) {
    u16 slot = kMotifNone;
    // Going down from 'Y' lets the last assignment win, which is the lowest letter: with D and N
    // both allowed, D's slot is kept whenever D has the atom.
    for (int letter = 'Y'; letter >= 'A'; --letter)
        if (allowed & (1u << (letter - 'A'))) {
            const u16 s = GetAtmPosFromName(name.c_str(), static_cast<char>(letter));
            if (s != 99) slot = s;
        }
    return slot;
}

} // namespace

u16 GetAtmPosFromName(const char *name, char code) {
    // Side-chain names are tried first, and slot 4 + k relies on a group storing its side chain in
    // template order behind the four backbone atoms.
    const int t = FindTemplateByCode(code);
    if (t >= 0) {
        const ResidueTemplate &T = aaName[t];
        for (u16 k = 0; k < T.nbSideChain; ++k) {
            // The three characters after the leading blank, one trailing blank removed, the
            // first upper-cased ("oD1" marks a name whose last character varies).
            char tn[4] = {T.atoms[k][1], T.atoms[k][2], T.atoms[k][3], 0};
            if (tn[2] == ' ') tn[2] = 0;
            if (tn[0] >= 'a' && tn[0] <= 'z') tn[0] = static_cast<char>(tn[0] - 'a' + 'A');
            if (std::strcmp(tn, name) == 0) return static_cast<u16>(4 + k);
        }
    }
    // Backbone names are known for every code, even one without a template. CA is compared on two
    // characters only, so "CA1" also gives slot 1.
    if (std::strcmp(name, "N") == 0) return 0;
    if (std::strncmp(name, "CA", 2) == 0) return 1;
    if (std::strcmp(name, "C") == 0) return 2;
    if (std::strcmp(name, "O") == 0) return 3;
    return 99;
}

u16 ParseConstraintFile(std::FILE *file, MotifResidue **motif, u16 *residueCount,
                        u16 *hetElements) {
    // Both outputs are cleared at once and set only after the residue and distance sections are
    // read, so a return of 1 leaves them null and 0.
    if (motif) *motif = nullptr;
    if (residueCount) *residueCount = 0;
    if (!file || !motif || !residueCount) return 1;
    // The counting pass reads ahead, and the second pass has to come back to this header.
    const long start = std::ftell(file);
    LineCursor in{file, {}, 0};
    if (!in.Next() || std::strncmp(in.line, "#SEARCH3D", 9) != 0) {
        ShowMessage("Error: Not a constraint file.", 0);
        return 1;
    }
    // Counting pass: the residue lines, then the distance lines (every line of a section is
    // read as one of its kind, so every line is counted).
    u32 nResidues = 0, nDistanceLines = 0;
    // A '#' line closes a section and any number of them may separate two sections. more turns
    // false at the end of the file and keeps the later loops from running.
    bool more = in.NextNonComment();
    while (more && !IsComment(in.line)) {
        ++nResidues;
        more = in.Next();
    }
    if (nResidues > kMotifMaxResidues) {
        ShowMessageCode("Sorry, the number of residues in motif exceeds the current limit of ",
                        kMotifMaxResidues, 0);
        return 1;
    }
    if (nResidues == 0) {
        ShowMessage("Error: the constraint file names no motif residue.", 0);
        return 1;
    }
    more = more && in.NextNonComment();
    while (more && !IsComment(in.line)) {
        ++nDistanceLines;
        more = in.Next();
    }

    // Zero-filled memory is relied on: pairCount and each slot's count are only ever incremented
    // from here on.
    MotifResidue *table = static_cast<MotifResidue *>(std::calloc(nResidues, sizeof(MotifResidue)));
    std::vector<ScratchDistance> taken;
    try {
        // No more entries than this are ever added, so the later push_back calls need no memory
        // while the raw table is held.
        taken.reserve(std::min<u32>(nDistanceLines, kMotifMaxDistances));
    } catch (const std::bad_alloc &) {
        // Freeing null is harmless, so a failed table and a failed list can share the message
        // below.
        std::free(table);
        table = nullptr;
    }
    if (!table) {
        ShowMessage("out of memory", 0);
        return 1;
    }
    // Leaves the parser after a damaged residue line: names the line, frees the table and gives
    // the value to return.
    const auto fail = [&](const char *what) {
        LineMessage(what, in.number, in.line);
        std::free(table);
        return static_cast<u16>(1);
    };

    // The residue section.
    std::fseek(file, start, SEEK_SET);
    in.number = 0;
    in.Next();
    in.NextNonComment();
    bool anyHetero = false;
    for (u32 r = 0; r < nResidues; ++r) {
        if (r > 0) in.Next();
        const std::vector<std::string> w = Words(in.line);
        MotifResidue &R = table[r];
        // The zero from calloc would name residue 0 as the reference.
        R.separationRef = kMotifNone;
        if (!w.empty() && w[0].compare(0, 4, "ATMT") == 0) {
            if (w.size() < 3) return fail("Damaged ATMTP line");
            // A one-letter symbol is looked up with 0 as its second character; Words never gives
            // an empty word, so the first one exists.
            const char second = w[2].size() > 1 ? w[2][1] : 0;
            R.allowed = kMotifHeteroAtom;
            R.heteroElement = FindElementSymbol(static_cast<u8>(w[2][0]), second);
            anyHetero = true;
            if (hetElements) hetElements[R.heteroElement] = 1;
        } else {
            // A residue's number is its position in the section; the second word is not read. That
            // is why a damaged line ends the reading instead of being skipped, which would
            // renumber the residues after it.
            if (w.size() < 4) return fail("Damaged GROUP line");
            R.allowed = KindsOfWord(w[2]) | StructuresOfWord(w[3]);
        }
    }
    // Entry 0 tells the caller in one test whether the layer's elements need checking at all.
    if (anyHetero && hetElements) hetElements[0] = 1;

    // The distance section, in file order.
    const f32 widen = gExtraDistContraint;
    if (in.NextNonComment()) {
        for (u32 k = 0; k < nDistanceLines; ++k) {
            if (k > 0) in.Next();
            const std::vector<std::string> w = Words(in.line);
            // Lines of another sort were counted too, so they are passed over here to keep both
            // passes in step.
            if (w.empty() || w[0].compare(0, 4, "DIST") != 0) continue;
            i32 from = 0, to = 0;
            f64 lo = 0, opt = 0, hi = 0;
            if (w.size() < 8 || !ReadI16(w[1], from) || !ReadI16(w[3], to) || !ReadReal(w[5], lo) ||
                !ReadReal(w[6], opt) || !ReadReal(w[7], hi)) {
                LineMessage("Damaged DIST line, left out", in.number, in.line);
                continue;
            }
            // An optimal distance of 0 marks a line that constrains nothing.
            if (opt == 0) continue;
            if (taken.size() >= kMotifMaxDistances) {
                ShowMessage("number of allowed DIST constraints exceeded", 0);
                continue;
            }
            ScratchDistance d{};
            d.from = static_cast<u16>(from);
            d.to = static_cast<u16>(to);
            // A widened minimum below zero is no lower bound at all.
            const f32 low = std::max(0.0f, static_cast<f32>(lo) - widen);
            const f32 high = static_cast<f32>(hi) + widen;
            const f32 optimal = static_cast<f32>(opt);
            // Squares let the search compare without roots: 3.0 to 4.0 widened by 0.5 becomes 2.5
            // to 4.5, stored as 6.25 and 20.25.
            d.minSq = low * low;
            d.optimalSq = optimal * optimal;
            d.maxSq = high * high;
            // Only ends inside the motif have a residue to look the atom up in. A number of -1 has
            // become 65535 by now and matches no pair below.
            if (d.from < nResidues && d.to < nResidues) {
                bool known = true;
                const auto resolve = [&](u16 residue, const std::string &name, u16 &atom) {
                    const MotifResidue &R = table[residue];
                    if (R.allowed == kMotifHeteroAtom) {
                        // The atom name is not used for a hetero end: the element is stored, and
                        // the search finds the slot itself.
                        atom = R.heteroElement;
                        return;
                    }
                    atom = ResolveGroupAtom(R.allowed, name);
                    if (atom == kMotifNone) known = false;
                };
                resolve(d.from, w[2], d.fromAtom);
                resolve(d.to, w[4], d.toAtom);
                if (!known) {
                    LineMessage("No allowed residue kind has this atom; constraint left out",
                                in.number, in.line);
                    continue;
                }
            }
            taken.push_back(d);
        }
    }

    // The pair lists: for each residue i, its constraints to each residue j in file order.
    for (u32 i = 0; i < nResidues; ++i) {
        MotifResidue &R = table[i];
        for (u32 j = 0; j < nResidues; ++j) {
            u16 count = 0;
            for (const ScratchDistance &d : taken)
                if (d.from == i && d.to == j) ++count;
            if (count == 0) continue;
            // An overfull pair is left out whole, before a slot is taken, so the distances array
            // cannot overflow and no pair is applied in part.
            if (count > kMotifMaxPerPair) {
                ShowMessage("Attempt to put too many contraints between a pair of residues", 0);
                continue;
            }
            // Each i takes at most one slot per j, so pairCount stays within the 32 residues
            // allowed.
            MotifPairSlot &P = R.pairs[R.pairCount++];
            P.from = static_cast<u16>(i);
            P.to = static_cast<u16>(j);
            for (const ScratchDistance &d : taken)
                if (d.from == i && d.to == j)
                    P.distances[P.count++] = {d.minSq, d.optimalSq, d.maxSq, d.fromAtom, d.toAtom};
        }
    }

    // The separation section: DELTA lines up to "# END" (or the next block's header, which
    // is left for the caller to read).
    *motif = table;
    *residueCount = static_cast<u16>(nResidues);
    for (;;) {
        // Remembered before every line so that a header belonging to the next block can be given
        // back.
        const long at = std::ftell(file);
        // The separation section is optional: the end of the file here is a success.
        if (!in.Next()) return 0;
        if (std::strncmp(in.line, "#SEARCH3D", 9) == 0) {
            std::fseek(file, at, SEEK_SET);
            return 0;
        }
        if (std::strncmp(in.line, "# END", 5) == 0) return 0;
        if (IsComment(in.line)) continue;
        // An unknown line ends the block and, unlike a header, stays consumed.
        if (std::strncmp(in.line, "DELTA", 5) != 0) return 0;
        const std::vector<std::string> w = Words(in.line);
        i32 res = 0, ref = 0, lo = 0, hi = 0;
        if (w.size() < 5 || !ReadI16(w[1], res) || !ReadI16(w[2], ref) || !ReadI16(w[3], lo) ||
            !ReadI16(w[4], hi) || lo < -32768 || lo > 32767 || hi < -32768 || hi > 32767) {
            LineMessage("Damaged DELTA line, left out", in.number, in.line);
            continue;
        }
        // Residues are placed in motif order, so a separation can only be measured from a lower
        // number, which is placed already; residue 0 can have none.
        if (res < 0 || res >= static_cast<i32>(nResidues) || ref < 0 || ref >= res) {
            LineMessage("DELTA line names no earlier residue of the motif, left out", in.number,
                        in.line);
            continue;
        }
        // "DELTA 1 0 2 5" asks that residue 1 lie 2 to 5 group indexes after residue 0. A second
        // line for the same residue replaces the first.
        table[res].separationRef = static_cast<u16>(ref);
        table[res].separationMin = static_cast<i16>(lo);
        table[res].separationMax = static_cast<i16>(hi);
    }
}

// ---------------------------------------------------------------- the search

namespace {

// The motif word of a group: its kind bit and structure class, or the hetero-group word.
u32 MotifWord(const GroupRecord &G) {
    // A word of 0 shares no bit with any residue, so terminal pseudo-groups are never matched.
    if (G.flags & (kGroupOXT | kGroupHHT)) return 0;
    if (G.kind == kKindHetero) return kMotifHeteroAtom;
    u32 w = 0;
    // Kind 'X' and the lower-case kinds get no kind bit and so fail even a GROUP residue that
    // allows all kinds.
    if (G.kind >= 'A' && G.kind <= 'Y' && G.kind != 'X') w = 1u << (G.kind - 'A');
    if (G.flags & kGroupHelix) w |= kMotifHelix;
    if (G.flags & kGroupStrand) w |= kMotifStrand;
    // Coil means that none of the three structure flags is set.
    if (!(G.flags & (kGroupHelix | kGroupStrand | kGroupSSThird))) w |= kMotifCoil;
    return w;
}

// A hetero-atom residue needs the exact hetero word. Any other needs a common kind and a common
// structure: a helical alanine (0x10000001) fits "AG" in a helix (0x10000041), while a hetero
// group's word has neither sort of bit.
bool WordMatches(const MotifResidue &R, u32 word) {
    if (R.allowed == kMotifHeteroAtom) return word == kMotifHeteroAtom;
    const u32 both = R.allowed & word;
    return (both & kMotifAllKinds) && (both & kMotifStructures);
}

// One layer's search: residues are placed in motif order, each trying the groups in
// ascending index (and a hetero-atom residue the atom slots of a hetero group in ascending
// order); every solution is written.
class LayerSearch {
  public:
    // The layer is held by reference and checks_ points into the motif's pair slots, so both must
    // outlive the search. Words and grid are made once here because the recursion consults them
    // over and over; a failed allocation is caught by Search3D.
    LayerSearch(i16 layer, const MotifResidue *motif, u16 n, std::FILE *out,
                const std::string &prefix)
        : layer_(layer), L_(PDB[layer]), motif_(motif), n_(n), out_(out), prefix_(prefix),
          group_(n, kMotifNone), atom_(n, kMotifNone), words_(L_.nbGroups), checks_(n),
          candidates_(n) {
        for (u32 g = 0; g < L_.nbGroups; ++g)
            words_[g] = L_.groups[g] ? MotifWord(*L_.groups[g]) : 0;
        // The constraints tested when residue k is placed: those between k and residues
        // placed before it (or k itself).
        for (u16 r = 0; r < n; ++r)
            for (u16 p = 0; p < motif[r].pairCount; ++p) {
                // Filed under the later of its two residues, a constraint is tested as soon as
                // both ends are placed: 2 to 5 and 5 to 2 both go to list 5.
                const MotifPairSlot &P = motif[r].pairs[p];
                if (P.from < n && P.to < n) checks_[std::max(P.from, P.to)].push_back(&P);
            }
        grid_.Build(LayerGridSource(L_));
    }

    // Runs the search; the number of hits (kMotifHitLimit + 1 when the limit stopped it).
    // The job is the whole search's (every layer and block): Esc or a quit signal ends it.
    u32 Run(LongJob &job) {
        // The job belongs to the caller and is held only while the recursion runs.
        job_ = &job;
        Place(0);
        job_ = nullptr;
        return hits_;
    }

  private:
    const f64 *SlotOf(u16 g, u16 slot) const { return L_.groups[g]->coords()[slot]; }

    // The position of one end of a distance, or null when the matched group has no such slot.
    const f64 *EndOf(u16 residue, u16 atom) const {
        // The residue must be placed already, which the filing in checks_ ensures. For a hetero
        // atom the constraint holds an element, so the slot comes from the atom being tried.
        const u16 g = group_[residue];
        const u16 slot = motif_[residue].allowed == kMotifHeteroAtom ? atom_[residue] : atom;
        return slot < L_.groups[g]->atomCount ? SlotOf(g, slot) : nullptr;
    }

    bool DistancesHold(u16 k) const {
        for (const MotifPairSlot *P : checks_[k])
            for (u16 i = 0; i < P->count; ++i) {
                const MotifDistance &d = P->distances[i];
                const f64 *a = EndOf(P->from, d.fromAtom);
                const f64 *b = EndOf(P->to, d.toAtom);
                // A missing atom, as in an incomplete side chain, fails the constraint instead of
                // being passed over.
                if (!a || !b) return false;
                const f64 dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
                const f64 sq = dx * dx + dy * dy + dz * dz;
                // Both bounds are inclusive.
                if (sq < d.minSq || sq > d.maxSq) return false;
            }
        return true;
    }

    // The groups residue k may take, in ascending order: a range given by its separation,
    // else those near the end of a constraint to a placed residue, else every group.
    const std::vector<u32> &Candidates(u16 k) {
        std::vector<u32> &out = candidates_[k];
        out.clear();
        const MotifResidue &R = motif_[k];
        // kMotifNone (65535) is never below k, so residues without a reference fall through. With
        // the reference at group 40 and a separation of 2 to 5, groups 42 to 45 are offered, cut
        // to those the layer has.
        if (R.separationRef < k) {
            const i32 base = group_[R.separationRef];
            for (i32 d = R.separationMin; d <= R.separationMax; ++d)
                if (base + d >= 0 && base + d < L_.nbGroups)
                    out.push_back(static_cast<u32>(base + d));
            return out;
        }
        const MotifDistance *near = nullptr;
        u16 nearResidue = 0;
        bool nearIsFrom = false;
        // Looks for the constraint with the smallest maximum, whose sphere around a placed atom
        // should hold the fewest groups. One from a residue to itself says nothing about where it
        // lies and is skipped.
        for (const MotifPairSlot *P : checks_[k]) {
            if (P->from == P->to) continue;
            for (u16 i = 0; i < P->count; ++i)
                if (!near || P->distances[i].maxSq < near->maxSq) {
                    near = &P->distances[i];
                    // The end that is not k is the placed one, and its atom gives the centre of
                    // the query.
                    nearResidue = P->from == k ? P->to : P->from;
                    nearIsFrom = P->from != k;
                }
        }
        constexpr f32 kGridReach = 1.0e6f; // beyond 1000 Å a grid query saves nothing
        if (near && near->maxSq < kGridReach) {
            const f64 *p = EndOf(nearResidue, nearIsFrom ? near->fromAtom : near->toAtom);
            if (!p) return out; // the constraint cannot hold: no candidate
            // This only narrows the list; each group offered must still pass DistancesHold.
            grid_.CandidatesNear(p, std::sqrt(static_cast<f64>(near->maxSq)), out);
            return out;
        }
        for (u32 g = 0; g < L_.nbGroups; ++g)
            out.push_back(g);
        return out;
    }

    // A group matched by a GROUP residue is used up. Hetero-atom residues are exempt, since
    // several of them may lie in one hetero group.
    bool TakenByResidueBefore(u16 k, u16 g) const {
        for (u16 j = 0; j < k; ++j)
            if (group_[j] == g && motif_[j].allowed != kMotifHeteroAtom) return true;
        return false;
    }
    // Keeps two hetero-atom residues off the same atom. Residues of other sorts hold kMotifNone in
    // atom_ and so cannot clash with a real slot.
    bool AtomTakenBefore(u16 k, u16 g, u16 slot) const {
        for (u16 j = 0; j < k; ++j)
            if (group_[j] == g && atom_[j] == slot) return true;
        return false;
    }

    // The difference is signed and both limits are inclusive: group 44 with its reference at 40
    // gives 4. Without a reference the answer is true at once.
    bool SeparationHolds(u16 k, u16 g) const {
        const MotifResidue &R = motif_[k];
        if (R.separationRef >= k) return true;
        const i16 diff = static_cast<i16>(static_cast<i32>(g) - group_[R.separationRef]);
        return diff >= R.separationMin && diff <= R.separationMax;
    }

    // Esc in the progress window, or a quit signal.
    bool Stopped() {
        // Once set, the flag stays set, so every level of the recursion unwinds.
        if (stop_) return true;
        // This runs for every candidate at every depth, so the job is asked on each 256th call
        // only.
        if (++polls_ % 256 != 0) return false;
        // The first residue's groups are tried in ascending order, so its index measures how far
        // the layer has been searched.
        const f64 done = group_[0] == kMotifNone ? 0 : group_[0];
        if (job_ && job_->Cancelled(L_.nbGroups, done)) stop_ = true;
        return stop_;
    }

    void WriteHit() {
        // A hit is one line: prefix, '@' and layer name, then name, chain and number of each group
        // in motif order. A hetero atom also gets its slot, since its group alone would not tell
        // which atom matched, as in "@layer;SER.A.57;ZN.A.301.0".
        std::string line = prefix_ + "@" + L_.name;
        for (u16 r = 0; r < n_; ++r) {
            const GroupRecord &G = *L_.groups[group_[r]];
            AppendFormat(line, ";%s.%c.%s", G.name, G.chain, G.resNum);
            if (motif_[r].allowed == kMotifHeteroAtom) AppendFormat(line, ".%u", atom_[r]);
        }
        line += '\n';
        std::fputs(line.c_str(), out_);
    }

    void Place(u16 k) {
        if (k == n_) {
            // The 33rd solution is counted but not written: the notice takes its place, which is
            // how Run comes to answer 33.
            if (++hits_ > kMotifHitLimit) {
                std::fprintf(out_,
                             "%s# Aborting search in %s (max. number of hits reached).\n"
                             "# Please define a more stringent motif\n",
                             prefix_.c_str(), L_.name);
                stop_ = true;
            } else {
                WriteHit();
            }
            return;
        }
        const MotifResidue &R = motif_[k];
        const bool hetero = R.allowed == kMotifHeteroAtom;
        // The list of this depth is not touched by the deeper levels.
        const std::vector<u32> &cands = Candidates(k);
        for (u32 gi = 0; gi < cands.size(); ++gi) {
            if (Stopped()) return;
            const u16 g = static_cast<u16>(cands[gi]);
            // The cheap tests come first; null groups, which the full list may contain, are
            // dropped here.
            if (!L_.groups[g] || !WordMatches(R, words_[g])) continue;
            if (TakenByResidueBefore(k, g) || !SeparationHolds(k, g)) continue;
            // Must be set before DistancesHold, which finds the coordinates of residue k through
            // group_.
            group_[k] = g;
            if (!hetero) {
                if (DistancesHold(k)) Place(static_cast<u16>(k + 1));
            } else {
                const GroupRecord &G = *L_.groups[g];
                const AtomRecord *atoms = L_.atoms[g];
                // Each atom of the right element is tried, so one hetero group with two such atoms
                // can give two hits.
                for (u16 s = 0; s < G.atomCount && !stop_; ++s) {
                    if (atoms[s].element != R.heteroElement || AtomTakenBefore(k, g, s)) continue;
                    atom_[k] = s;
                    if (DistancesHold(k)) Place(static_cast<u16>(k + 1));
                }
                // Cleared for the next group, so that no slot of this one is left behind.
                atom_[k] = kMotifNone;
            }
            // Backtracking: the residue is free again before the next candidate or the return to
            // the level above.
            group_[k] = kMotifNone;
            if (stop_) return;
        }
    }

    i16 layer_;
    const LayerRecord &L_;
    const MotifResidue *motif_;
    u16 n_;
    std::FILE *out_;
    std::string prefix_;
    // The assignment built so far, indexed by motif residue; kMotifNone marks what is not placed,
    // and atom_ is filled for hetero-atom residues only.
    std::vector<u16> group_, atom_;
    std::vector<u32> words_;
    std::vector<std::vector<const MotifPairSlot *>> checks_;
    // One list per depth: Place walks list k by reference while the deeper calls refill the lists
    // after it.
    std::vector<std::vector<u32>> candidates_;
    GroupGrid grid_;
    u32 hits_ = 0;
    // Set by the hit limit as well as by a cancelled job; both end the layer in the same way.
    bool stop_ = false;
    u32 polls_ = 0;
    LongJob *job_ = nullptr;
};

// Whether the layer has a hetero atom of every element the motif's hetero-atom residues
// ask for.
bool HasHeteroElements(const LayerRecord &L, const u16 *flags) {
    // A cheap test that spares building a search which could not succeed.
    std::vector<bool> present(kNbElements, false);
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G || MotifWord(*G) != kMotifHeteroAtom) continue;
        for (u16 s = 0; s < G->atomCount; ++s)
            if (L.atoms[g][s].element < kNbElements) present[L.atoms[g][s].element] = true;
    }
    // Entry 0 is the flag for any hetero atom at all, not an element, so the check starts at 1.
    for (int e = 1; e < kNbElements; ++e)
        if (flags[e] && !present[e]) return false;
    return true;
}

void WriteResultHeader(std::FILE *motifFile, std::FILE *results) {
    // The caller has already read the header line, so it is written here and the rest of the file
    // is copied behind it. The motif file is left at its end, and the caller seeks back.
    std::fputs("#SEARCH3D\n", results);
    char line[kLineMax];
    while (myfgets(motifFile, line) == 0) {
        std::fputs(line, results);
        std::fputc('\n', results);
    }
    const std::string rule(87, '-');
    std::fprintf(results, "%s\n", rule.c_str());
    for (const char *text :
         {"Results (if any) will appear below, one hit per line.",
          "Open this result file as a text file with Ormex to visualize the hits.",
          "Clicking on a hit will check if a layer with the corresponding name has been loaded",
          "if this is the case, it will select the residues and highlight the contstraints",
          "if this is not the case, it will prompt you whether you want to download the pdb file",
          "Note that clicking on the hit while the Control key is pressed will always result in",
          "loading the pdb file in a new layer, which could be useful to compare several hits",
          "from the same pdb entry."})
        std::fprintf(results, "%s\n", text);
    std::fprintf(results, "%s\n", rule.c_str());
}

} // namespace

i32 Search3D(i16 layer, std::FILE *motifFile, std::FILE *results, u8 writeHeader, bool *quitAsked) {
    if (quitAsked) *quitAsked = false;
    if (!motifFile || !results) return -1;
    // One long job for every layer and block searched: its window shows the progress
    // through the layer being searched.
    LongJob job(99);
    // Also passes the quit state on to the caller, so it has to run before any return that follows
    // a search.
    const auto stopped = [&] {
        if (quitAsked) *quitAsked = job.QuitAsked();
        return job.Stopped();
    };
    i32 total = 0;
    bool multi = false;
    std::string prefix;
    for (;;) {
        // The header is read only to see the kind of block; the parser wants the file in front of
        // it.
        const long at = std::ftell(motifFile);
        char line[kLineMax];
        // The normal way out of a file with several blocks.
        if (myfgets(motifFile, line) == 1) return total;
        if (std::strncmp(line, "#SEARCH3D", 9) != 0) {
            const std::string text = std::string("Not a constraint file: ") + line;
            ShowMessage(text.c_str(), 0);
            return -1;
        }
        // A header of exactly 17 characters with 'M' at index 10 is a numbered block: "#SEARCH3D
        // M000012" gives the hit prefix "M000012|". Its presence makes the loop go on to further
        // blocks.
        if (std::strlen(line) == 17 && line[10] == 'M') {
            prefix = std::string(line + 10) + "|";
            multi = true;
        }
        if (!multi && writeHeader) WriteResultHeader(motifFile, results);
        std::fseek(motifFile, at, SEEK_SET);
        u16 elements[kNbElements] = {};
        MotifResidue *motif = nullptr;
        u16 n = 0;
        // The parser has freed its own table by now. A plain file ends here, while a numbered one
        // goes on to its next block.
        if (ParseConstraintFile(motifFile, &motif, &n, elements) != 0) {
            if (multi) continue;
            return total;
        }
        const i16 first = layer < 0 ? 0 : layer;
        const i16 last = layer < 0 ? nbLayer : layer;
        for (i16 l = first; l <= last; ++l) {
            // Gives the job this layer's group count as its range before the search starts. The
            // break still passes the release of the motif below.
            if (job.Cancelled(LayerHasGroups(l) ? PDB[l].nbGroups : 1, 0)) break;
            if (!LayerHasGroups(l)) continue;
            // Done before the element check, so a layer that is then passed over is deselected as
            // well.
            SelectNone(l, l);
            if (elements[0] && !HasHeteroElements(PDB[l], elements)) continue;
            std::unique_ptr<LayerSearch> search;
            try {
                search = std::make_unique<LayerSearch>(l, motif, n, results, prefix);
            } catch (const std::bad_alloc &) {
                // A layer without memory lowers the total by one and the remaining layers are
                // still searched.
                total -= 1;
                continue;
            }
            SetCursorShape(kWatchCursor);
            total += static_cast<i32>(search->Run(job));
            SetCursorShape(kArrowCursor);
        }
        // Only now, as each search pointed into this table; the last one was destroyed with its
        // turn of the loop.
        std::free(motif);
        // stopped() stands first so that quitAsked is filled in for a plain file too.
        if (stopped() || !multi) return total;
    }
}

void HighlightConstraints(i16 layer, u16 *hitGroups, u16 *hitValues, MotifResidue *motif,
                          u16 residueCount) {
    // The old selection and labels go before the arguments are checked, so a call without a motif
    // just clears the layer.
    if (!LayerHasGroups(layer)) return;
    SelectNone(layer, layer);
    DestroyUserLabels(layer);
    if (!motif || !hitGroups || residueCount == 0) return;
    LayerRecord &L = PDB[layer];
    // Tests run from residue number to group index to group pointer, each one making the next
    // access possible.
    const auto validGroup = [&](u16 r) {
        return r < residueCount && hitGroups[r] < L.nbGroups && L.groups[hitGroups[r]];
    };
    // The slot of one end: the hit atom in a hetero group, else the constraint's slot.
    const auto slotOf = [&](u16 r, u16 atom) -> u16 {
        const GroupRecord &G = *L.groups[hitGroups[r]];
        // A hetero end's constraint holds an element, so its slot is taken from hitValues. A slot
        // the group does not have gives kMotifNone, and that label is skipped.
        const u16 slot = G.kind == kKindHetero && hitValues ? hitValues[r] : atom;
        return slot < G.atomCount ? slot : kMotifNone;
    };
    for (u16 r = 0; r < residueCount; ++r) {
        if (!validGroup(r)) continue;
        L.groups[hitGroups[r]]->flags |= kGroupSelected;
        for (u16 p = 0; p < motif[r].pairCount; ++p) {
            const MotifPairSlot &P = motif[r].pairs[p];
            if (!validGroup(P.from) || !validGroup(P.to)) continue;
            // Both ends are selected even when no label can be drawn between them.
            L.groups[hitGroups[P.from]]->flags |= kGroupSelected;
            L.groups[hitGroups[P.to]]->flags |= kGroupSelected;
            for (u16 i = 0; i < P.count; ++i) {
                const u16 a = slotOf(P.from, P.distances[i].fromAtom);
                const u16 b = slotOf(P.to, P.distances[i].toAtom);
                if (a == kMotifNone || b == kMotifNone) continue;
                const f64 *pa = L.groups[hitGroups[P.from]]->coords()[a];
                const f64 *pb = L.groups[hitGroups[P.to]]->coords()[b];
                const f64 d = std::sqrt((pa[0] - pb[0]) * (pa[0] - pb[0]) +
                                        (pa[1] - pb[1]) * (pa[1] - pb[1]) +
                                        (pa[2] - pb[2]) * (pa[2] - pb[2]));
                char text[64] = " :";
                char number[40];
                std::strcat(text, DBL2Str(d, number, 2));
                std::strcat(text, "A");
                // AddMotifLabel takes no layer argument but reads it from these two entries, so
                // they must be set before each call; the layers of earlier picks are overwritten.
                gPickAtom[0].layer = gPickAtom[1].layer = layer;
                AddMotifLabel(hitGroups[P.from], a, pa, hitGroups[P.to], b, pb, text);
            }
        }
    }
}

} // namespace ormex
