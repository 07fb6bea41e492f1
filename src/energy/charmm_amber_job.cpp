// The CHARMM minimisation script and the AMBER minimisation input, each written after the
// PDB text of the layer in its CHARMM or AMBER flavour.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/write_failures.h"
#include "energy/mm_jobs.h"
#include "energy/mm_jobs_common.h"
#include "platform/atomic_file.h"
#include "settings/settings.h"

namespace ormex {

using namespace mmjobs;

namespace {

// Indexed by the method code of a run, so the order here and kAbnr must stay in step. CharmmScript
// drops codes above kAbnr before it indexes the table.
constexpr const char *kCharmmMethods[3] = {"SD", "CONJ", "ABNR"};
constexpr u16 kAbnr = 2;

// The residues of the sequences: the amino acids without the terminal pseudo-groups (which
// are termini, not residues), in table order.
struct Residue {
    u16 group;
    std::size_t chain; // ordinal of its sequence block
};

// The three per-block vectors run in parallel, one entry per block. The residues lie flat in table
// order, so a caller can walk the blocks with one running index and sizes[c] steps for block c.
struct Sequences {
    std::vector<Residue> residues;
    std::vector<char> chains;       // identifier of each block
    std::vector<u16> chainFirst;    // group index of each block's first residue
    std::vector<std::size_t> sizes; // residues per block
};

// A block ends where the chain identifier differs from that of the previous amino residue. Skipped
// groups in between do not split it, and an identifier that comes back later opens a new block:
// residues in chains A A B A give three blocks of sizes 2, 1 and 1.
Sequences FindSequences(const LayerRecord &L) {
    Sequences s;
    char previous = 0;
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G || !IsAminoResidue(*G)) continue;
        if (s.chains.empty() || G->chain != previous) {
            s.chains.push_back(G->chain);
            s.chainFirst.push_back(static_cast<u16>(g));
            s.sizes.push_back(0);
        }
        previous = G->chain;
        ++s.sizes.back();
        s.residues.push_back({static_cast<u16>(g), s.chains.size() - 1});
    }
    return s;
}

// The template name of a residue; a kind without a template keeps its own residue name and
// is listed as unknown to the force field.
std::string TemplateName(const GroupRecord &G, ProblemList &problems) {
    const int row = FindTemplateByCode(static_cast<char>(G.kind));
    if (row >= 0) return std::string(aaName[row].name, 3);
    std::string own = ResidueName4(G).substr(0, 3);
    char text[96];
    std::snprintf(text, sizeof text,
                  "residue %.4s %ld chain '%c' has no force-field template: written as %s", G.name,
                  GroupNumber(G), G.chain, own.c_str());
    problems.Add(text);
    return own;
}

struct Pair {
    u16 a, b;
};

// Tests each pair of cysteines once, with the lower group index in a. AmberInput depends on that
// order when it files a bridge under the block of b.
std::vector<Pair> LayerDisulfides(const LayerRecord &L) {
    std::vector<u16> cys;
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g)
        if (L.groups[g] && L.groups[g]->kind == 'C') cys.push_back(static_cast<u16>(g));
    std::vector<Pair> out;
    for (std::size_t i = 0; i < cys.size(); ++i)
        for (std::size_t j = i + 1; j < cys.size(); ++j)
            if (DisulfideDistance(*L.groups[cys[i]], *L.groups[cys[j]]))
                out.push_back({cys[i], cys[j]});
    return out;
}

// Runs of consecutive selected residues (first and last group), in table order; a residue
// number of 65535 or more ends the list.
std::vector<std::pair<u16, u16>> SelectedRuns(const LayerRecord &L, const Sequences &s) {
    std::vector<std::pair<u16, u16>> runs;
    bool open = false;
    for (const Residue &r : s.residues) {
        const GroupRecord &G = *L.groups[r.group];
        if (GroupNumber(G) >= 65535) break;
        if (G.flags & kGroupSelected) {
            if (open)
                runs.back().second = r.group;
            else
                runs.push_back({r.group, r.group});
            open = true;
        } else {
            open = false;
        }
    }
    return runs;
}

// Builds the script in the order CHARMM has to execute it: sequences and segments first, then
// disulfide patches, coordinates, fixed atoms, and last the minimisation runs. Problems turn up
// along the way, so their comment lines are inserted at the end.
std::string CharmmScript(const LayerRecord &L, ProblemList &problems) {
    std::string out;
    // Hetero groups as PDB lines the script reads with the protein.
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G || G->kind != kKindHetero || G->atomCount == 0 || !L.atoms) continue;
        const AtomRecord *A = L.atoms[g];
        for (int s = 0; s < G->atomCount; ++s) {
            const f64 *p = G->coords()[s];
            // Zero bytes in a short atom name become blanks; printed with %c they would put NUL
            // characters into the text and upset the PDB columns.
            char n[4];
            for (int k = 0; k < 4; ++k)
                n[k] = A[s].name[k] ? A[s].name[k] : ' ';
            if (IsUndefinedCoord(p)) {
                char text[96];
                std::snprintf(text, sizeof text, "missing atom '%.4s' of %.4s %ld chain '%c'", n,
                              G->name, GroupNumber(*G), G->chain);
                problems.Add(std::string(text) + " (not written)");
                continue;
            }
            // The serial number restarts at 1 in each group and the residue number is fixed at 1.
            // The B factor is held in hundredths, so 2550 prints as 25.50.
            AppendFormat(out,
                         "ATOM  %5d %c%c%c%c %3.3s %c   1    %8.3f%8.3f%8.3f  1.00 %5.2f      "
                         "X%cPL\n",
                         s + 1, n[0], n[1], n[2], n[3], G->name, G->chain, p[0], p[1], p[2],
                         A[s].bfactor / 100.0, G->chain);
        }
    }
    out += "END\nOPEN READ UNIT 1 _TOP\nOPEN READ UNIT 2 _PRM\nBOMLEV -1\n";
    // Remembers the place for the problem comments, since the list is still growing while the
    // sequences below are written.
    const std::size_t commentsAt = out.size();

    const Sequences seq = FindSequences(L);
    // Runs on across the blocks and must not be reset per chain, because seq.residues is one flat
    // list.
    std::size_t r = 0;
    for (std::size_t c = 0; c < seq.chains.size(); ++c) {
        out += "READ SEQUENCE CARD\n";
        AppendFormat(out, "%-5d\n", static_cast<int>(seq.sizes[c]));
        for (std::size_t k = 0; k < seq.sizes[c]; ++k, ++r) {
            out += TemplateName(*L.groups[seq.residues[r].group], problems);
            // Twenty names to a line: 45 residues give lines of 20, 20 and 5.
            out += (k + 1) % 20 == 0 ? "\n" : " ";
        }
        AppendFormat(out, "\nGENERATE X%c SETUP\n", seq.chains[c]);
    }
    for (const Pair &p : LayerDisulfides(L)) {
        const GroupRecord &a = *L.groups[p.a];
        const GroupRecord &b = *L.groups[p.b];
        AppendFormat(out, "PATCH DISU X%c %ld X%c %ld SETUP\n", a.chain, GroupNumber(a), b.chain,
                     GroupNumber(b));
    }
    out += "OPEN READ CARD UNIT 3 NAME -\n_I_\nREAD COOR PDB UNIT 3\nIC PARAMETER\nIC BUILD\n"
           "COOR INIT SELE TYPE H*  END\nHBUILD CUTNB 9.0  CTOFNB 8.0 CTONNB 7.0\nHBONDS\n"
           "NBONDS GLYp  FSWITCH CDIE  VDW VSWI -\n"
           "CUTNB 9.0 CTOFNB 8.0 CTONNB 7.0 WMIN 1.5 EPS 1.0\n";

    // Fixed atoms: the unselected residues, and with a zero force constant the restrained
    // atoms too.
    std::string S;
    // With a zero force constant the chosen atoms (1: CA, 2: CA, N and C) are held by fixing them;
    // S stays empty otherwise, and a non-zero constant is dealt with by the harmonic restraint
    // further down.
    if (gHARM == 0 && gHARMwhat == 1) S = "TYPE CA";
    if (gHARM == 0 && gHARMwhat == 2) S = "TYPE CA .OR. TYPE N .OR. TYPE C";
    const std::string J = S.empty() ? "" : ".OR.";
    std::size_t selected = 0;
    for (const Residue &x : seq.residues)
        selected += (L.groups[x.group]->flags & kGroupSelected) ? 1 : 0;
    // With every residue selected there is nothing to exclude, so the fix line is written just for
    // the atoms in S, or left out when S is empty.
    if (selected == seq.residues.size()) {
        if (!S.empty()) AppendFormat(out, "CONS FIX SELE %s END\n", S.c_str());
    } else {
        // Fixes whatever is not in the list that follows. With residues 5 to 9 and 12 selected the
        // list reads RESID 5:9, then .OR. RESID 12. The trailing dashes continue the command up to
        // the closing bracket.
        AppendFormat(out, "CONS FIX SELE %s %s .not. (-\n", S.c_str(), J.c_str());
        bool first = true;
        // Each call moves the state on, so it has to be called exactly once per term: the first
        // term gets blanks, later ones .OR.
        auto lead = [&first]() {
            const char *l = first ? "    " : ".OR.";
            first = false;
            return l;
        };
        // A residue number alone is enough within one chain, which allows ranges. With several
        // blocks the same number can occur in more than one, so each residue is named together
        // with its segment.
        if (seq.chains.size() == 1) {
            for (const auto &run : SelectedRuns(L, seq)) {
                const long a = GroupNumber(*L.groups[run.first]);
                const long b = GroupNumber(*L.groups[run.second]);
                if (run.first == run.second)
                    AppendFormat(out, "%s RESID %ld -\n", lead(), a);
                else
                    AppendFormat(out, "%s RESID %ld:%ld -\n", lead(), a, b);
            }
        } else {
            for (const Residue &x : seq.residues) {
                const GroupRecord &G = *L.groups[x.group];
                if (GroupNumber(G) >= 65535) break;
                if (G.flags & kGroupSelected)
                    AppendFormat(out, "%s ATOM X%c %ld * -\n", lead(), G.chain, GroupNumber(G));
            }
        }
        out += ") END\n";
    }

    // SD and CONJ runs are written at once, while ABNR runs wait until the restraint is set up.
    // Entries in the order ABNR, SD therefore come out as SD, ABNR.
    bool abnr = false;
    for (int i = 0; i < 9; ++i) {
        const MinimRunEntry &e = gCharmMini[i];
        if (!e.enabled) continue;
        if (e.method > kAbnr) {
            problems.Add("run " + std::to_string(i + 1) + " names no method (code " +
                         std::to_string(e.method) + "): left out");
            continue;
        }
        if (e.method == kAbnr) {
            abnr = true;
            continue;
        }
        AppendFormat(out, "MINI %s NSTEP %d NPRINT %d\n", kCharmmMethods[e.method], e.steps,
                     e.steps);
    }
    // The comparison set is copied here, after the SD and CONJ runs, so the restraint pulls
    // towards the coordinates those runs reached and not towards the ones read in. Without an ABNR
    // run no restraint is written.
    if (gHARMwhat != 0 && gHARM != 0 && abnr) {
        out += "COOR COPY COMP\n";
        if (gHARMwhat == 1)
            AppendFormat(out, "CONS HARM SELE ATOM * * CA END FORCE %6.2f COMP MASS\n", gHARM);
        else
            AppendFormat(out,
                         "CONS HARM SELE TYPE CA .OR. TYPE N .OR. TYPE C END FORCE %6.2f COMP "
                         "MASS\n",
                         gHARM);
    }
    for (const MinimRunEntry &e : gCharmMini)
        if (e.enabled && e.method == kAbnr)
            AppendFormat(out, "MINI %s NSTEP %d NPRINT %d\n", kCharmmMethods[kAbnr], e.steps,
                         e.steps);
    out += "OPEN WRITE CARD UNIT 15 NAME -\n_O_\nWRITE COOR PDB UNIT 15\nSTOP\n";
    out.insert(commentsAt, problems.Comments("! "));
    return out;
}

// Writes the residue lists and bridges block by block, then the minimisation input. The problem
// comments can go straight into place, because every TemplateName call has been made by then.
std::string AmberInput(const LayerRecord &L, ProblemList &problems) {
    const Sequences seq = FindSequences(L);
    const AminoAcidWalk w = WalkAminoAcids(L);
    const std::vector<Pair> bridges = LayerDisulfides(L);
    std::vector<u8> bonded(L.nbGroups, 0);
    for (const Pair &p : bridges)
        bonded[p.a] = bonded[p.b] = 1;
    // Gives the last block whose first group is not beyond g; this works because chainFirst
    // ascends.
    auto chainOf = [&seq](u16 g) -> std::size_t {
        std::size_t c = 0;
        while (c + 1 < seq.chainFirst.size() && seq.chainFirst[c + 1] <= g)
            ++c;
        return c;
    };
    auto position = [&](u16 g) {
        return GroupNumber(*L.groups[g]) - (w.first - 1) - seq.chainFirst[chainOf(g)];
    };
    std::string out;
    AppendFormat(out, " %s\n \n \nDU\n    0    0    0    0    0\n", L.name);
    std::size_t r = 0;
    for (std::size_t c = 0; c < seq.chains.size(); ++c) {
        AppendFormat(out, " %s\nP%4d    0    1    3    1\n", L.name, bridges.empty() ? 0 : 1);
        std::size_t onLine = 0;
        for (std::size_t k = 0; k < seq.sizes[c]; ++k, ++r) {
            const u16 g = seq.residues[r].group;
            const GroupRecord &G = *L.groups[g];
            std::string name;
            // Bridged cysteines and all histidines get fixed names here and bypass TemplateName,
            // so they raise no note.
            if (G.kind == 'C' && bonded[g])
                name = "CYX";
            else if (G.kind == 'H')
                name = "HID";
            else
                name = TemplateName(G, problems);
            out += name + " 2";
            // Twelve names to a line. The flush after the loop closes a partly filled line; after
            // exactly 12 or 24 residues it adds nothing.
            if (++onLine == 12) {
                out += "\n";
                onLine = 0;
            }
        }
        if (onLine) out += "\n";
        out += " \n";
        // Follows the same condition as the flag in the P line above: once the layer has any
        // bridge, each block gets a bridge list with its closing blank line, even an empty one.
        if (!bridges.empty()) {
            for (const Pair &p : bridges) {
                // A bridge is listed under the block of its second cysteine. The last column is 0
                // within one block, otherwise the 1-based number of the first cysteine's block: a
                // bridge from the first block to the second is written under the second with 1.
                if (chainOf(p.b) != c) continue;
                const std::size_t firstChain = chainOf(p.a);
                AppendFormat(out, "%5ld%5ldSG  SG     %2d\n", position(p.a), position(p.b),
                             firstChain != c ? static_cast<int>(firstChain + 1) : 0);
            }
            out += " \n";
        }
    }
    out += "QUIT\n*EOF\n";
    for (char ch : seq.chains)
        out += ch;
    out += "\n \n#Energy Minimisation Job\n";
    out += problems.Comments("# ");
    // As soon as one residue is unselected, ibelly is set to 1 and the groups below name the part
    // that may move.
    const bool belly = w.selected != w.groups.size();
    AppendFormat(out, " &cntrl\n    imin=1, maxcyc=%d, cut=%.1f,\n", gAmberMini, 12.0);
    AppendFormat(out, "    nsnb=%d, idiel=%d, scee=2.0, ntpr=50, ibelly=%d \n &end\n", 20, 0,
                 belly ? 1 : 0);
    if (belly) {
        int n = 0;
        for (const auto &run : SelectedRuns(L, seq)) {
            AppendFormat(out, "Group%d\n", n++);
            // Narrows the moving atoms by tree symbol. Main-chain atoms (M) are not among the
            // first four patterns, so they stay fixed; the value 1 lets N and C move again.
            if (gAmberHARMwhat != 0) {
                out += "FIND\n* * S *\n* * B *\n* * 3 *\n* * E *\n";
                if (gAmberHARMwhat == 1) out += "N N M *\nC C M *\n";
                out += "SEARCH\n";
            }
            // Shifts the numbers so that the first residue becomes 1: with first = 27, residues 30
            // to 35 are written as 4 to 9.
            AppendFormat(out, "RES %ld %ld\nEND\n",
                         GroupNumber(*L.groups[run.first]) - (w.first - 1),
                         GroupNumber(*L.groups[run.second]) - (w.first - 1));
        }
        out += "END\n";
    }
    return out;
}

// The whole text is built in memory before the file is touched, and the notes are shown after a
// successful write. Returns 1 after a refusal or a failed write, else 0.
i32 WriteJob(i16 layer, const char *path, bool amber) {
    const std::string refusal = MinimisationJobRefusal(layer, amber);
    if (!refusal.empty()) {
        ShowMessage(refusal.c_str(), 0);
        return 1;
    }
    ProblemList problems;
    // The refusal test above has already turned away a null layer, so it must stay ahead of this
    // line.
    const LayerRecord &L = *JobLayer(layer);
    const std::string text = amber ? AmberInput(L, problems) : CharmmScript(L, problems);
    if (!AppendThroughTemporary(path, text)) {
        ReportFailedWrite(
            FileNote("Cannot append to file", DisplayPathOf(path ? path : ""), errno).c_str());
        return 1;
    }
    problems.Show(amber ? "The AMBER job was written with these notes (also in its comment lines):"
                        : "The CHARMM job was written with these notes (also in its comment "
                          "lines):");
    return 0;
}

} // namespace

// An empty string means the job can be written. AMBER also needs consecutive numbers, because
// AmberInput gets positions by subtraction: with residues 5, 6, 8 the third one would come out as
// 4.
std::string MinimisationJobRefusal(i16 layer, bool amber) {
    const LayerRecord *L = JobLayer(layer);
    if (!L) return kNoAminoAcidsSelected;
    const AminoAcidWalk w = WalkAminoAcids(*L);
    if (w.groups.empty() || w.selected == 0) return kNoAminoAcidsSelected;
    if (amber && !w.consecutive) return kNumberingProblem;
    return "";
}

i32 MinimizeZone(i16 layer, const char *path) {
    return WriteJob(layer, path, false);
}

// Stricter than MinimizeZone: a layer with gaps in its numbering is accepted there and refused
// here.
i32 MinimizeZoneWithAmber(i16 layer, const char *path) {
    return WriteJob(layer, path, true);
}

} // namespace ormex
