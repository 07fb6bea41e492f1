// The GROMOS96 minimisation job: coordinates and B-factor (or restraint) blocks chain by
// chain, the topology builder's (PROGMT) input per chain, the display-flag record, the run
// list and the locked residues.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/progress.h"
#include "core/write_failures.h"
#include "energy/mm_jobs.h"
#include "energy/mm_jobs_common.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

using namespace mmjobs;

namespace {

constexpr const char *kIgnoredWarning =
    "Warning: some groups will be ignored (Nucleotides or HETATMs)";
constexpr const char *kRule =
    "#=========================================================================";
constexpr const char *kDash = "#-------------------------------";
constexpr long kNumberCap = 9999; // the widest residue number the job's numbering gives

// A hetero group's description file: the building-block name and, per atom, the group's
// atom name (four PDB columns) and the GROMOS atom name (five columns).
struct HetDescription {
    // Set as soon as the file opens, so it can be true while `wellFormed` is false. `Classify`
    // asks only for `found`: such a group is accepted into the job, and `HetAtoms` then writes a
    // note in place of its atoms.
    bool found = false;
    bool wellFormed = false;
    std::string file;
    // Four columns padded with blanks and no terminating zero, like the two arrays of `Atom`. They
    // have to be printed with a precision (`%.4s`) or turned into a string with an explicit
    // length.
    char block[4] = {' ', ' ', ' ', ' '};
    struct Atom {
        char name[4];
        char gromos[5];
    };
    std::vector<Atom> atoms;
};

// The residue name as the description file is named: at most four characters, without a
// leading blank and without trailing blanks.
std::string HetFileStem(const char *name) {
    // The name may fill all four characters without a terminator, hence the double loop condition.
    // One leading blank at most is dropped but all trailing ones are: " ZN " gives "ZN", so the
    // file is "ZN.het".
    std::string s;
    for (int k = 0; k < 4 && name[k]; ++k)
        s += name[k];
    if (!s.empty() && s[0] == ' ') s.erase(0, 1);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::string HetPath(const std::string &file) {
    char path[kPathMax];
    SetFilePathInLocal(path, gTopologyParID, file.c_str());
    return path;
}

void CopyColumns(const char *line, std::size_t len, std::size_t from, std::size_t count,
                 char *out) {
    // Columns past the end of the line, or holding a line end, become blanks, so `out` gets
    // exactly `count` characters and no terminator. With a line of 8 characters, from = 6 and
    // count = 4, the result is characters 6 and 7 followed by two blanks.
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = from + k;
        out[k] = i < len && line[i] && line[i] != '\n' && line[i] != '\r' ? line[i] : ' ';
    }
}

HetDescription ReadHetDescription(const char *residueName) {
    HetDescription d;
    d.file = HetFileStem(residueName) + ".het";
    const std::string path = HetPath(d.file);
    FILE *f = path.empty() ? nullptr : OpenRegularFile(path.c_str());
    // A file that does not open leaves `found` false, and `Classify` then moves the group to the
    // ignored list instead of refusing the job.
    if (!f) return d;
    d.found = true;
    LineSource src(f);
    char line[1024];
    LineRead r = ReadTextLine(src, line, sizeof line);
    // The first line has to start with '#' and carries the block name in columns 6 to 9, counted
    // from 0. Without it the rest of the file is not read and the description has no atoms.
    if (r.got && line[0] == '#') {
        d.wellFormed = true;
        CopyColumns(line, std::strlen(line), 6, 4, d.block);
        while ((r = ReadTextLine(src, line, sizeof line)).got) {
            const std::size_t len = std::strlen(line);
            if (len == 0) continue; // a blank line describes no atom
            // The order of these lines matters: `HetAtoms` writes the atoms in the order of the
            // file, not in the order of the layer.
            HetDescription::Atom a;
            CopyColumns(line, len, 0, 4, a.name);
            CopyColumns(line, len, 6, 5, a.gromos);
            d.atoms.push_back(a);
        }
    }
    std::fclose(f);
    return d;
}

// The C atom's sequence number of the first residue's building block, counted with the two
// N-terminal hydrogens added first; 0 for a name the table does not hold.
int FirstCarbonNumber(const std::string &block) {
    // Keys are four characters wide including the trailing blank, so "ALA" without it would give
    // 0. The count follows the written atom order, where C comes after the side chain: for alanine
    // H1, H2, N, H3, CA, CB, C makes 7, and glycine, which has no CB, gives 6.
    static const std::map<std::string, int> kTable = {
        {"ALA ", 7},  {"ARG ", 18}, {"ARGN", 17}, {"ASN ", 12}, {"ASN1", 12}, {"ASP ", 10},
        {"ASPH", 11}, {"CYS ", 8},  {"CYSH", 9},  {"CYS1", 8},  {"CYS2", 8},  {"GLN ", 13},
        {"GLU ", 11}, {"GLUH", 12}, {"GLY ", 6},  {"HISA", 13}, {"HISB", 13}, {"HISH", 14},
        {"HIS1", 13}, {"ILE ", 10}, {"LEU ", 10}, {"LYS ", 13}, {"LYSH", 14}, {"MET ", 10},
        {"PHE ", 18}, {"PRO ", 8},  {"SER ", 9},  {"THR ", 10}, {"TRP ", 22}, {"TYR ", 19},
        {"VAL ", 9}};
    const auto it = kTable.find(block);
    return it == kTable.end() ? 0 : it->second;
}

// The restraint value of a group in the BFACTOR block (single precision as the job has it).
f32 RestraintValue(bool selected) {
    // A higher weight gives a smaller value, so 25 becomes 4 and 2 becomes 50. Weights below 2
    // take the fixed 99.99, which also keeps a weight of 0 out of the division.
    const i32 weight = selected ? gGromosHarmSelected : gGromosHarmNonSelected;
    if (weight < 2) return 99.99f;
    return 100.0f / static_cast<f32>(weight);
}

// The list of enabled runs of gGromosMini, from its heading to its closing "1;": each run
// with its restraint switch (NTR) and, in a whole job, its restraint weight factor (CHO).
void AppendRunList(std::string &out, int ntr, bool withCho) {
    out += "# List of GROMOS Minimisation jobs.\n#\n";
    int enabled = 0;
    for (const MinimRunEntry &e : gGromosMini)
        enabled += e.enabled ? 1 : 0;
    AppendFormat(out, "$NBMIN = %d;\n", enabled);
    // The index written is the run's place in the table, not a running count. With only runs 0 and
    // 3 enabled the text has `$NBMIN = 2` and entries [0] and [3], so a reader cannot assume that
    // the indices are contiguous.
    for (int i = 0; i < 9; ++i) {
        const MinimRunEntry &e = gGromosMini[i];
        if (!e.enabled) continue;
        AppendFormat(out, "#\n# Minimisation %d:\n", i);
        AppendFormat(out, "$NTEM[%d] = %d;\n", i, e.method);
        AppendFormat(out, "$NSTLIM[%d] = %d;\n", i, e.steps);
        AppendFormat(out, "$NTR[%d] = %d;\n", i, ntr);
        if (withCho) AppendFormat(out, "$CHO[%d] = %f;\n", i, 100.0);
    }
    out += "1;\n";
}

// The list of locked residues: its heading, then each run of consecutive locked residue
// numbers as "first-last", the numbers shifted by `offset`.
class LockedRuns {
  public:
    // The text is appended straight to the caller's string, which must outlive this object. There
    // is no destructor that writes, so the caller has to call `End` after its last `Add` or a run
    // still open is lost.
    LockedRuns(std::string &out, long offset) : out_(out), offset_(offset) {}
    static void Heading(std::string &out) {
        out += std::string(kDash) + "\n# List of Locked residues (Those not selected in ORMEX).\n";
    }
    void Add(long number, bool locked) {
        // An unlocked residue only closes the open run. Locked 3, 4, 5, unlocked 6, locked 7 gives
        // "3-5" and "7-7"; with an offset of 10 the first becomes "13-15".
        if (!locked) {
            End();
            return;
        }
        // A negative `first_` means that no run is open, so the numbers passed in have to be zero
        // or more. The new number is not compared with `last_`: locked numbers passed one after
        // another form one range, and the caller answers for their order.
        if (first_ < 0) first_ = number;
        last_ = number;
    }
    // Writes the open run, if any.
    void End() {
        if (first_ >= 0) AppendFormat(out_, "%ld-%ld\n", first_ + offset_, last_ + offset_);
        // Clearing the start makes a second call write nothing, which lets both `Add` and the
        // caller's final call use this method freely.
        first_ = -1;
    }

  private:
    std::string &out_;
    long offset_;
    long first_ = -1, last_ = -1;
};

// A stretch of neighbouring entries of the included list with the same chain identifier. `first`
// and `count` index that list, so a group's index in the layer has to be fetched through
// `included_`.
struct Chain {
    char id = ' ';
    std::size_t first = 0; // index in the included list
    std::size_t count = 0;
    long firstNumber = 0; // the chain's first residue number in the layer
    // Taken from the last group of the chain alone. It decides whether the closing OE atom and the
    // head and tail changes of the PROGMT input are written.
    bool aminoChain = false;
};

// A disulfide bridge between two cysteines of one chain, held by their numbers in the job's own
// numbering rather than by the layer's numbers.
struct Bridge {
    long a, b;
    char chain;
};

// Builds the whole job as one text in memory. `Classify` has to succeed first, as it fills the
// group lists and the hetero descriptions that `Write` relies on. Both append to the members
// without clearing them, so an object serves one job. The layer is held by reference and is only
// read; new residue numbers and block codes live in separate arrays indexed by layer group.
class GromosJob {
  public:
    explicit GromosJob(LayerRecord &L) : L_(L) {}

    // Classifies the groups; false when the job is refused (message shown).
    bool Classify() {
        bool anySelected = false;
        for (u32 g = 0; L_.groups && g < L_.nbGroups; ++g) {
            const GroupRecord *G = L_.groups[g];
            if (!G) continue;
            bool take = false;
            // Kinds up to 'Y' are handled as amino acids and kinds above 'u' as hetero groups that
            // need a description file. What lies between, 'u' included, is left out.
            if (G->kind <= 'Y') {
                take = true;
            } else if (G->kind > 'u') {
                // Descriptions are kept by file stem, so many copies of one hetero group cost a
                // single read, and a missing file is remembered as well. `Het` later depends on
                // this entry being there.
                const std::string stem = HetFileStem(G->name);
                auto it = het_.find(stem);
                if (it == het_.end()) it = het_.emplace(stem, ReadHetDescription(G->name)).first;
                take = it->second.found;
            }
            if (!take) {
                ignored_.push_back(static_cast<u16>(g));
                continue;
            }
            included_.push_back(static_cast<u16>(g));
            // Only accepted groups count here: a selection made up of ignored groups alone still
            // refuses the job.
            if (G->flags & kGroupSelected) anySelected = true;
        }
        if (included_.empty() || !anySelected) {
            ShowMessage(kNoAminoAcidsSelected, 0);
            return false;
        }
        return true;
    }

    std::string Write() {
        // The order is fixed by the data: `Renumber` needs the chains, `FindBridges` stores the
        // new numbers, and the notes look up block names, which depend on the bridge marks in
        // `block_`.
        FindChains();
        Renumber();
        FindBridges();
        NoteIgnoredAndBreaks();
        // The body is made before the head of the text because writing the coordinates can add
        // problems, and these have to appear as comment lines above the body.
        std::string body;
        LongJob job(18);
        job_ = &job;
        for (const Chain &c : chains_) {
            Coordinates(body, c);
            Progmt(body, c);
        }
        // `job_` points to a local object, so it is cleared before that object goes out of scope.
        job_ = nullptr;
        job.End();
        FlagRecord(body);
        RunList(body);
        LockedList(body);
        std::string out = "GROMOS_MINIMISATION_JOB\n";
        out += "number of GROMOS chains that follow in this file:\n";
        AppendFormat(out, "%d\n", static_cast<int>(chains_.size()));
        out += problems_.Comments("# ");
        return out + body;
    }

    const ProblemList &Problems() const { return problems_; }

  private:
    const GroupRecord &Group(u16 g) const { return *L_.groups[g]; }
    bool Amino(u16 g) const { return Group(g).kind <= 'Y'; }
    // The description of an included hetero group (read by Classify).
    const HetDescription &Het(u16 g) const { return het_.at(HetFileStem(Group(g).name)); }

    std::string Where(const GroupRecord &G) const {
        char text[64];
        std::snprintf(text, sizeof text, "%.4s %ld chain '%c'", G.name, GroupNumber(G), G.chain);
        return text;
    }

    void FindChains() {
        // Only the identifier of the preceding included group is compared. Ignored groups do not
        // split a chain, while an identifier that comes back later opens a new one: A A B A gives
        // three chains. The test for an empty list makes the first group open a chain even if its
        // identifier is '?'.
        char previous = '?';
        for (std::size_t i = 0; i < included_.size(); ++i) {
            const GroupRecord &G = Group(included_[i]);
            if (chains_.empty() || G.chain != previous) {
                Chain c;
                c.id = G.chain;
                c.first = i;
                c.firstNumber = GroupNumber(G);
                chains_.push_back(c);
            }
            ++chains_.back().count;
            previous = G.chain;
        }
        // This has to wait until the counts are final, since it looks at the last group of each
        // chain.
        for (Chain &c : chains_)
            c.aminoChain = Amino(included_[c.first + c.count - 1]);
    }

    // The job's numbering, made in a copy: the first run of the layer's groups that carry the
    // chain's identifier is numbered from 1 (as the topology builder numbers a chain); the
    // layer keeps its own numbers.
    void Renumber() {
        // Starts from the layer's own numbers, so a group that the loop below does not reach keeps
        // its number. Null groups get 0.
        number_.assign(L_.nbGroups, 0);
        for (u32 g = 0; g < L_.nbGroups; ++g)
            number_[g] = L_.groups[g] ? GroupNumber(*L_.groups[g]) : 0;
        for (const Chain &c : chains_) {
            u32 g = 0;
            while (g < L_.nbGroups && !(L_.groups[g] && L_.groups[g]->chain == c.id))
                ++g;
            long next = 1;
            // The counter stops rising once it has passed the cap: group 9999 gets 9999 and so do
            // the ones after it, which keeps the number within its five-column field.
            for (; g < L_.nbGroups && L_.groups[g] && L_.groups[g]->chain == c.id; ++g)
                number_[g] = next <= kNumberCap ? next++ : kNumberCap;
        }
    }

    void FindBridges() {
        // Holds the one-letter kind of each included group at first. The bridge search then
        // overwrites the kind of paired cysteines with '1' or '2', and `BlockName` turns these
        // codes into names.
        block_.assign(L_.nbGroups, 0);
        for (u16 g : included_)
            block_[g] = static_cast<char>(Group(g).kind);
        std::vector<std::pair<u16, std::size_t>> cys; // group, chain ordinal
        for (std::size_t c = 0; c < chains_.size(); ++c)
            for (std::size_t i = chains_[c].first; i < chains_[c].first + chains_[c].count; ++i)
                if (Group(included_[i]).kind == 'C') cys.emplace_back(included_[i], c);
        for (std::size_t i = 0; i < cys.size(); ++i)
            for (std::size_t j = i + 1; j < cys.size(); ++j) {
                // A bridge is written in the PROGMT input of one chain, by two numbers of that
                // chain, so cysteines of different chains are not paired. The chain ordinal is
                // compared rather than the identifier, which may occur twice.
                if (cys[i].second != cys[j].second) continue;
                if (!DisulfideDistance(Group(cys[i].first), Group(cys[j].first))) continue;
                // As j runs after i, the earlier cysteine gets '1' and the later one '2'.
                // Cysteines numbered 4 and 32 become CYS1 and CYS2, and the bridge line reads "
                // 4   32".
                block_[cys[i].first] = '1';
                block_[cys[j].first] = '2';
                bridges_.push_back(
                    {number_[cys[i].first], number_[cys[j].first], Group(cys[i].first).chain});
            }
    }

    void NoteIgnoredAndBreaks() {
        if (!ignored_.empty()) {
            problems_.Add(kIgnoredWarning);
            for (u16 g : ignored_) {
                const GroupRecord &G = Group(g);
                // A hetero group can be in the ignored list only because its file was not found,
                // so the kind alone is enough to tell the two reasons apart.
                const char *why = G.kind > 'u' ? "no GROMOS description file"
                                               : "not an amino acid or a hetero group";
                problems_.Add("left out: " + Where(G) + " (" + why + ")");
            }
        }
        for (const Chain &c : chains_)
            for (std::size_t i = c.first + 1; i < c.first + c.count; ++i) {
                const GroupRecord &P = Group(included_[i - 1]);
                const GroupRecord &G = Group(included_[i]);
                // Neighbours in the included list are tested, starting from the second group of
                // the chain, so the start of a chain is not reported as a break. Pairs with a
                // hetero group are passed over. The break is only noted and the chain is still
                // written as one.
                if (IsAminoResidue(P) && IsAminoResidue(G) && !(G.flags & kGroupBondedPrev))
                    problems_.Add("chain break between " + Where(P) + " and " + Where(G));
            }
        for (u16 g : included_) {
            const GroupRecord &G = Group(g);
            // The name is looked up in its final form, with bridge and hydrogen suffix, because
            // that is the form the carbon table is keyed by. An unknown residue gives a note and
            // does not stop the job.
            if (IsAminoResidue(G) && FirstCarbonNumber(BlockName(g)) == 0)
                problems_.Add("residue unknown to the GROMOS force field: " + Where(G));
        }
    }

    // The building-block name of an amino acid.
    std::string BlockName(u16 g) const {
        const GroupRecord &G = Group(g);
        // The fourth character is replaced in place below, so the name has to be at least four
        // characters long. A free cysteine becomes "CYSH", a lysine "LYSH" and a histidine "HISA";
        // other names pass unchanged.
        std::string s = ResidueName4(G);
        switch (block_[g]) {
        case '1':
            s[3] = '1';
            break;
        case '2':
            s[3] = '2';
            break;
        case 'C':
        case 'K':
            s[3] = 'H';
            break;
        case 'H':
            s[3] = 'A';
            break;
        default:
            break;
        }
        return s;
    }

    void StepProgress(u32 done) {
        // The answer is not used: the file is written whole.
        if (job_) job_->Cancelled(2.0 * L_.nbGroups, done);
    }

    // Pass 1 writes positions (nm), pass 2 B-factors or restraint values.
    void AtomValues(std::string &out, int pass, const f64 *p, const AtomRecord &A,
                    const GroupRecord &G) {
        if (pass == 1) {
            // Layer coordinates are in ångströms, so the factor 0.1 gives nanometres: 12.5 is
            // written as 1.25.
            AppendFormat(out, "%15.9f%15.9f%15.9f\n", p[0] * 0.1, p[1] * 0.1, p[2] * 0.1);
        } else if (gGromosHarmWhat != 1) {
            // A B-factor is an area, so the change from square ångströms to square nanometres
            // divides by 100: 25 becomes 0.25. Only when `gGromosHarmWhat` is 1 does the column
            // carry restraint values chosen by selection instead.
            AppendFormat(out, "%15.9f\n", A.bfactor / 100.0);
        } else {
            AppendFormat(out, "%15.9f\n",
                         static_cast<f64>(RestraintValue((G.flags & kGroupSelected) != 0)));
        }
    }

    void AminoAtoms(std::string &out, int pass, u16 g, unsigned long &counter, const f64 *&last) {
        const GroupRecord &G = Group(g);
        const AtomRecord *A = L_.atoms ? L_.atoms[g] : nullptr;
        if (!A) return;
        const int slots = WrittenSlots(G);
        std::vector<int> order;
        // Slots 2 and 3, the backbone C and O, are moved behind the side chain, as the atom
        // numbers of the topology expect. For alanine the slots 0 1 2 3 4 are written as 0 1 4 2
        // 3, that is N, CA, CB, C, O.
        for (int s = 0; s < slots; ++s)
            if (s != 2 && s != 3) order.push_back(s);
        for (int s = 2; s <= 3 && s < slots; ++s)
            order.push_back(s);
        const std::string res = ResidueName4(G);
        for (int s : order) {
            const f64 *p = G.coords()[s];
            // The first of the four name columns is left out, and zero bytes become blanks so that
            // the fixed columns of the line stay aligned.
            char n[3] = {A[s].name[1] ? A[s].name[1] : ' ', A[s].name[2] ? A[s].name[2] : ' ',
                         A[s].name[3] ? A[s].name[3] : ' '};
            // The atom is skipped in both passes, so positions and B-factors stay in step, but
            // noted only in the first, so it is not listed twice. The counter does not move, which
            // leaves the written atom numbers without gaps.
            if (IsUndefinedCoord(p)) {
                if (pass == 1)
                    problems_.Add("missing atom '" + std::string(n, 3) + "' of " + Where(G) +
                                  " (not written)");
                continue;
            }
            // The isoleucine atom CD1 is called CD in GROMOS, so its digit is blanked.
            if (G.kind == 'I' && std::strncmp(A[s].name + 1, "CD1", 3) == 0) n[2] = ' ';
            AppendFormat(out, "%5lu %s  %c%c%c %8lu", static_cast<unsigned long>(number_[g]),
                         res.c_str(), n[0], n[1], n[2], counter++);
            AtomValues(out, pass, p, A[s], G);
            // Remembers the last atom actually written, not the last slot. `Coordinates` derives
            // the position of the closing oxygen from it.
            last = p;
        }
    }

    void HetAtoms(std::string &out, int pass, u16 g, unsigned long &counter, const f64 *&last) {
        const GroupRecord &G = Group(g);
        const HetDescription &d = Het(g);
        // The group stays in the chain's count and in the building-block list, although none of
        // its atoms is written.
        if (!d.wellFormed) {
            if (pass == 1) problems_.Add("Wrong File Format for residue " + d.file);
            return;
        }
        const AtomRecord *A = L_.atoms ? L_.atoms[g] : nullptr;
        for (std::size_t i = 0; i < d.atoms.size(); ++i) {
            const HetDescription::Atom &a = d.atoms[i];
            int slot = -1;
            // Finds the first atom of the layer's group whose four name columns equal those of the
            // description. Both sides are padded with blanks before the comparison. Without atom
            // records the slot stays -1 and the atom counts as not found.
            for (int s = 0; A && s < G.atomCount && slot < 0; ++s) {
                char own[4];
                CopyColumns(A[s].name, std::strlen(A[s].name), 0, 4, own);
                if (std::memcmp(own, a.name, 4) == 0) slot = s;
            }
            const f64 *p = slot >= 0 ? G.coords()[slot] : nullptr;
            // The first atom without a match or a position ends the group, but the atoms before it
            // remain in the text. Both passes stop at the same atom, so the two blocks keep equal
            // lengths. The index in the note counts from 1.
            if (!p || IsUndefinedCoord(p)) {
                if (pass == 1)
                    problems_.Add("Atom Not Found: Gromos index = " + std::to_string(i + 1) +
                                  " ('" + std::string(a.name, 4) + "' of " + Where(G) +
                                  "; the rest of the group is not written)");
                return;
            }
            AppendFormat(out, "%5lu %.4s  %.5s%7lu", static_cast<unsigned long>(number_[g]),
                         d.block, a.gromos, counter++);
            AtomValues(out, pass, p, A[slot], G);
            last = p;
        }
    }

    void Coordinates(std::string &out, const Chain &c) {
        AppendFormat(out,
                     "***%c***------------------COORDINATES FOR CHAIN '%c' follow -------------\n",
                     c.id, c.id);
        AppendFormat(out,
                     "*** %6ld ***-----Chain Should be renumbered from %ld after minimisation\n",
                     c.firstNumber, c.firstNumber);
        // Two walks over the same groups give the POSITION and BFACTOR blocks. Whatever decides if
        // an atom is written must come out the same in both, or their lines would no longer match.
        for (int pass = 1; pass <= 2; ++pass) {
            if (pass == 1)
                out += std::string("TITLE\n") + L_.name + "\nEND\nPOSITION\n";
            else
                out += "END\nBFACTOR\n";
            // Atom numbers start again at 1 for each block and each chain, and run on across the
            // groups.
            unsigned long counter = 1;
            const f64 *last = nullptr;
            for (std::size_t i = c.first; i < c.first + c.count; ++i) {
                const u16 g = included_[i];
                StepProgress(pass == 1 ? g : g + L_.nbGroups);
                if (Amino(g))
                    AminoAtoms(out, pass, g, counter, last);
                else
                    HetAtoms(out, pass, g, counter, last);
            }
            // A chain that ends in an amino acid gets one more oxygen, OE, at its end. `last` is
            // null if no atom of the chain was written, and then there is no position to derive it
            // from.
            if (c.aminoChain && last) {
                const u16 g = included_[c.first + c.count - 1];
                AppendFormat(out, "%5lu %s  OE  %8lu", static_cast<unsigned long>(number_[g]),
                             ResidueName4(Group(g)).c_str(), counter++);
                // The oxygen is placed 0.5 Å along z from the last written atom, so that the two
                // do not coincide: z = 10.0 is written as 1.05 nm. The second pass gives it the
                // same 99.99 that `RestraintValue` uses for the lowest weights.
                if (pass == 1)
                    AppendFormat(out, "%15.9f%15.9f%15.9f\n", last[0] * 0.1, last[1] * 0.1,
                                 (last[2] + 0.5) * 0.1);
                else
                    AppendFormat(out, "%15.9f\n", static_cast<f64>(99.99f));
            }
        }
        out += "END\n";
    }

    void Progmt(std::string &out, const Chain &c) {
        const u16 firstGroup = included_[c.first];
        // Decides on the extra hydrogens H1 and H2 at the first nitrogen; chains that start with
        // proline do not get them. Each count printed under this condition (3, 2, 2, 5 and 1) has
        // to equal the number of rows that follow it, as the input is read by position.
        const bool caseN = c.aminoChain && Group(firstGroup).kind != 'P';
        out += std::string(kDash) + "\nTITLE\n" + L_.name + "\nEND\nPROGMT\n#\n";
        out += "#number of building blocks, heme, separate molecules, chains\n";
        out += "#NRAA   NHEME    NMOL   NRAA0\n";
        // The number of groups goes into the amino acid column or into the separate molecule
        // column, never both.
        if (c.aminoChain)
            AppendFormat(out, "%5lu       0       0       0\n",
                         static_cast<unsigned long>(c.count));
        else
            AppendFormat(out, "0       0       %5lu       0\n",
                         static_cast<unsigned long>(c.count));
        out += "#\n#building block names\n#AANM[1..NRAA+NHEME+NMOL]\n";
        std::size_t onLine = 0;
        for (std::size_t i = c.first; i < c.first + c.count; ++i) {
            const u16 g = included_[i];
            std::string name;
            // The block names follow the order of the coordinates. In an amino acid chain a hetero
            // group goes by its residue name; elsewhere the name from a well-formed description
            // file is preferred.
            if (c.aminoChain)
                name = Amino(g) ? BlockName(g) : ResidueName4(Group(g));
            else if (!Amino(g) && Het(g).wellFormed)
                name = std::string(Het(g).block, 4);
            else
                name = ResidueName4(Group(g));
            out += name + " ";
            // Sixteen names of four characters with a blank each fill 80 columns. The line end
            // after the loop is written only for a line that was begun and not filled, so 16 or 32
            // names leave no empty line.
            if (++onLine == 16) {
                out += "\n";
                onLine = 0;
            }
        }
        if (onLine) out += "\n";
        std::vector<Bridge> mine;
        if (c.aminoChain)
            for (const Bridge &b : bridges_)
                if (b.chain == c.id) mine.push_back(b);
        out += "#\n#number of disulfide bridges\n#NRSS \n#\n";
        AppendFormat(out, "%d\n#\n", static_cast<int>(mine.size()));
        if (!mine.empty()) {
            out += "#sequence numbers of cys1 and cys2 residues involved\n#NMSS[1..NRSS,1..2]\n";
            for (const Bridge &b : mine)
                AppendFormat(out, "%5ld%5ld\n", b.a, b.b);
        }
        out += "#\n#number of atoms to be deleted from the head of the first building block\n"
               "#NZAT\n0 \n#\n#number of atoms to be changed at the head of first building "
               "block\n#NACH[1]\n";
        out += caseN ? "3\n" : "0\n";
        out += "#\n#name, mass code, integer atom code, charge, charge group code\n"
               "#ANMC  MASSC   IACC   CGC      ICGC[1..NACH[1],1]\n";
        // The nitrogen's charge of -0.744 is balanced by three hydrogens of 0.248: H3 here and the
        // added H1 and H2 further down. Changing one of these values means changing the others.
        if (caseN)
            out += "  N    14       7    -0.744    0\n  H3    1      18     0.248    0\n"
                   "  CA    3      12     0.000    1\n";
        out += "#\n#number of atoms to be changed at the tail of the last building block\n"
               "#NACH[2]\n";
        out += c.aminoChain ? "2\n" : "0\n";
        out += "#\n#name, mass code, integer atom code, charge, charge group code\n"
               "#ANMC  MASSC   IACC   CGC      ICGC[1..NACH[2],2]\n";
        // Carbon 0.72 and the two oxygens at -0.36, O1 here and the added O2 below, sum to zero.
        if (c.aminoChain)
            out += "  C    12      11     0.72     0\n  O1   16       2    -0.36     0\n";
        out += "#\n#number of atoms to be added to the head of the chain(s)\n#NEAT[1]\n";
        out += caseN ? "2\n" : "0\n";
        out += "#\n#name, mass code, integer atom code, charge, charge group code, \n"
               "#number exclusions, excluded atoms\n"
               "#ANMT  MASST IACT CGT   ICGT  MAET  MSAET[1..MAET][1..NEAT[1],1]\n";
        if (caseN)
            out += "  H1   1     18   0.248  0    4        2 3 4 5\n"
                   "  H2   1     18   0.248  0    3        3 4 5\n";
        out += "#\n#number of bonds to be added at the head of the chain(s)\n#NBT[1]\n";
        out += caseN ? "2\n" : "0\n";
        out += "#\n#atom sequence numbers plus bond type code\n"
               "#MBT[1..2,1..NBT[1],1]   MCBLT[1..NBT[1],1]\n";
        // The numbers count atoms after the two hydrogens have been put in front: 1 and 2 are H1
        // and H2, 3 is N, 4 is H3 and 5 is CA. The angles below use the same numbering.
        if (caseN) out += "     1      3            2\n     2      3            2\n";
        out += "#\n#number of bond angles to be added at the head of the chain(s)\n#NBAT[1]\n";
        out += caseN ? "5\n" : "0\n";
        out += "#\n#atom sequence numbers plus bond angle type code\n"
               "#MBAT[1..3,1..NBAT[1],1]    MCBAT[1..NBAT[1],1]\n";
        if (caseN)
            out += "     1     3     2           9\n     1     3     4           9\n"
                   "     1     3     5           10\n     2     3     4           9\n"
                   "     2     3     5           10\n";
        out += "#\n#number of improper dihedrals to be added at the head of the chain(s)\n"
               "#NIDAT[1]\n0\n#\n#atom sequence numbers plus improper dihedral type code\n"
               "#MIDAT[1..4,1..NIDAT[1],1]   MCIAT[1..NIDAT[1],1]\n#\n#\n"
               "#number of dihedrals to be added to the head of the chain(s)\n#NDAT[1]\n";
        out += caseN ? "1\n" : "0\n";
        out += "#\n#atom sequence numbers plus dihedral type code\n"
               "#MDAT[1..4,1..NDAT[1],1]      MCDAT[1..NDAT[1],1]\n";
        // The dihedral H1-N-CA-C needs the number of the backbone C, which depends on the length
        // of the first side chain: 7 for alanine, 18 for phenylalanine. A name outside the table
        // brings up a message, and the line is still written with 0.
        if (caseN) {
            const std::string block = BlockName(firstGroup);
            const int carbon = FirstCarbonNumber(block);
            if (carbon == 0) ShowMessage("unknown residue in GetMDAT", 0);
            AppendFormat(out, "     1     3     5 %5d      14\n", carbon);
        }
        out += "#\n#number of atoms to be added to the tail of the chain(s) (> 0 if NRAA > 0)\n"
               "#NEAT[2]\n";
        out += c.aminoChain ? "1\n" : "0\n";
        out += "#\n";
        if (c.aminoChain)
            out += "#number of exclusions, excluded atoms of second (or further) preceding "
                   "atom(s)\n"
                   "#MAET[1..NRNE-1,2]   MSAET[1..MAET,1..NRNE-1,2]\n"
                   "2                    0      1\n#\n"
                   "#charge group code, number of exclusions, excluded atoms of preceding atom\n"
                   "#ICGT[1,2]  MAET[NRNE,2]  MSAET[1..MAET,NRNE,2]\n"
                   "    0       1             1\n#\n"
                   "#atom name, mass code, integer atom code, charge, charge group code,\n"
                   "#number of exclusions, excluded atoms of all but last added atoms\n"
                   "#ANMT  MASST IACT CGT[1..NEAT[2]-1,2] ICGT[2..NEAT[2],2],\n"
                   "#MAET[NRNE+1..NEAT[2]+NRNE-1,2]  MSAET[1..MAET,NRNE+1..NEAT[2]+NRNE-1,2]\n"
                   "#\n"
                   "#atom name, mass code, integer atom code, charge of last added atom\n"
                   "#ANMT  MASST IACT CGT[NEAT[2],2]\n"
                   " O2    16    2    -0.36\n#\n";
        out += "#number of bonds to be added to the tail of the chain(s)\n#NBT[2]\n0\n#\n"
               "#atom sequence numbers plus bond type code\n"
               "#MBT[1..2,1..NBT[2],2]   MCBLT[1..NBT[2],2]\n#\n"
               "#number of bond angles to be added at the tail of the chain(s)        \n"
               "#NBAT[2]\n0\n#\n#atom sequence numbers plus bond angle type code\n"
               "#MBAT[1..3,1..NBAT[2],2]    MCBAT[1..NBAT[2],2]\n#\n"
               "#number of improper dihedrals to be added at the tail of the chain(s)\n"
               "#NIDAT[2]\n0\n#\n#atom sequence numbers plus improper dihedral type code\n"
               "#MIDAT[1..4,1..NIDAT[2],2]   MCIAT[1..NIDAT[2],2]\n#\n"
               "#number of dihedrals to be added to the tail of the chain(s)\n#NDAT[2]\n0\n#\n"
               "#atom sequence numbers plus dihedral type code\n"
               "#MDAT[1..4,1..NDAT[2],2]      MCDAT[1..NDAT[2],2]\n#\n"
               "#solvent building block name\nH2O\n#\n#control switch for printing\n#NTPR\n3\n"
               "#\n#control switch for coordinate reading\n#NTX \n0\n#\n"
               "#control switch for periodic box (NTB), box lengths, angle\n"
               "#NTB   BOX[1..3]           BETAA\n0      10.0   10.0  10.0   90.0\n#\nEND\n";
        out += std::string(kRule) + "\n";
    }

    void FlagRecord(std::string &out) {
        std::size_t onLine = 0;
        for (u16 g : included_) {
            if (onLine == 0) out += "ORMEXf";
            // The mask keeps the six lowest flag bits, so a value is at most 63 and fits two
            // digits. Values follow the order of the included groups, 20 to a line, and each line
            // has its own prefix: 45 groups give lines of 20, 20 and 5.
            AppendFormat(out, " %2u", static_cast<unsigned>(Group(g).flags & 63));
            if (++onLine == 20) {
                out += "\n";
                onLine = 0;
            }
        }
        if (onLine) out += "\n";
    }

    void RunList(std::string &out) {
        out += std::string(kRule) + "\n#\n";
        AppendRunList(out, 3, true);
    }

    // The runs of unselected groups of each chain, numbered on from the chains before it.
    void LockedList(std::string &out) {
        // The heading is written even when no list follows, so this section is present in each
        // whole job.
        LockedRuns::Heading(out);
        if (gGromosHarmWhat != 0) return;
        long before = 0;
        for (const Chain &c : chains_) {
            // Each chain is numbered from 1, while the list counts through all chains, so the
            // groups of the earlier chains are added as an offset. After a chain of 120 groups,
            // locked residues 1 to 5 of the next one are written as "121-125".
            LockedRuns runs(out, before);
            for (std::size_t i = c.first; i < c.first + c.count; ++i) {
                const u16 g = included_[i];
                // Ends the chain's list at such a number; the run open at that point is still
                // written by the `End` after the loop.
                if (number_[g] >= 65535) break;
                runs.Add(number_[g], !(Group(g).flags & kGroupSelected));
            }
            runs.End();
            before += static_cast<long>(c.count);
        }
    }

    LayerRecord &L_;
    std::map<std::string, HetDescription> het_;
    std::vector<u16> included_;
    std::vector<u16> ignored_;
    std::vector<Chain> chains_;
    std::vector<long> number_;
    std::vector<char> block_;
    std::vector<Bridge> bridges_;
    ProblemList problems_;
    LongJob *job_ = nullptr;
};

} // namespace

// Looks up a hetero group by name and returns 0 if its description file exists, 1 if not. `name`
// is both input and output: four characters are read, and up to nine bytes are written, so the
// buffer has to be that large.
u32 CheckIfKnownHETATM(char name[], u8 replace) {
    // The name is copied before it is overwritten, and the fifth byte stays zero to terminate it.
    // The longest result is a stem of four characters plus ".het" and the terminator, which makes
    // nine bytes.
    char stem[5] = {0};
    std::memcpy(stem, name, 4);
    const std::string file = HetFileStem(stem) + ".het";
    std::snprintf(name, 9, "%s", file.c_str());
    const HetDescription d = ReadHetDescription(stem);
    if (!d.found) return 1;
    // Only the first four characters are replaced, with no terminator after them, so the rest of
    // the file name stays behind the block name. A malformed description leaves the file name in
    // place.
    if (replace && d.wellFormed) std::memcpy(name, d.block, 4);
    return 0;
}

// Adds the job for a whole layer to the file at `path`. Returns 0 when written and 1 when refused
// or failed, with a message shown in either of those cases.
u32 Gromos_Output(i16 layer, const char *path) {
    LayerRecord *L = JobLayer(layer);
    if (!L) {
        ShowMessage(kNoAminoAcidsSelected, 0);
        return 1;
    }
    GromosJob job(*L);
    if (!job.Classify()) return 1;
    // The text is complete before the file is touched, so a job refused by `Classify` leaves
    // nothing on disk.
    const std::string text = job.Write();
    if (!AppendThroughTemporary(path, text)) {
        ReportFailedWrite(
            FileNote("Cannot create file", DisplayPathOf(path ? path : ""), errno).c_str());
        return 1;
    }
    // Shown only after a successful write, since the heading says that the job was written.
    job.Problems().Show("The GROMOS job was written with these notes (also in its comment lines):");
    return 0;
}

// Adds a shorter job to the file: the run list without weight factors and, when only part of the
// amino acids is selected, the locked residues. It writes no coordinates or topology input.
i32 MinimizeZoneWithGromos(i16 layer, const char *path) {
    LayerRecord *L = JobLayer(layer);
    const AminoAcidWalk w = L ? WalkAminoAcids(*L) : AminoAcidWalk{};
    if (w.groups.empty() || w.selected == 0) {
        ShowMessage(kNoAminoAcidsSelected, 0);
        return 1;
    }
    // The locked list names residues by first and last number only, so gaps or repeats in the
    // numbering would make its ranges cover the wrong residues.
    if (!w.consecutive) {
        ShowMessage(kNumberingProblem, 0);
        return 1;
    }
    // With everything selected there is nothing to hold in place: the restraint switch is 0 and
    // the locked list is left out altogether.
    const bool all = w.selected == w.groups.size();
    std::string out = std::string(kDash) + "\n";
    AppendRunList(out, all ? 0 : 3, false);
    if (!all) {
        LockedRuns::Heading(out);
        LockedRuns runs(out, 0);
        for (u16 g : w.groups) {
            const GroupRecord &G = *L->groups[g];
            const long n = GroupNumber(G);
            if (n >= 65535) break;
            // Numbers are counted from `w.first` as 1, so with a first number of 50, residue 52 is
            // listed as 3.
            runs.Add(n - w.first + 1, !(G.flags & kGroupSelected));
        }
        runs.End();
    }
    if (!AppendThroughTemporary(path, out)) {
        ReportFailedWrite("Cannot append to file");
        return 1;
    }
    return 0;
}

} // namespace ormex
