// The CHARMM script and the AMBER input behind a PDB file of the layer: golden jobs of real
// entries (their PDB part checked against numbers an independent reader gave), sequences,
// fixed atoms and restraints, belly groups, disulfides and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "energy/mm_jobs.h"
#include "hand_pdb.h"
#include "model/pdbwrite_output.h"
#include "model/selection.h"

namespace ormex {
namespace {

using testing_energy::Glycines;
using testing_energy::PdbOf;
using testing_energy::ReadFile;
using testing_energy::Res;
using testing_energy::WriteFile;

class MmJobTest : public testing_energy::JobTest {
  protected:
    // The PDB part and the job, as the File menu writes them.
    std::string Job(i16 l, bool amber, const char *name) {
        const std::string path = JobPath(name);
        EXPECT_EQ(pdb_Output(l, path.c_str(), 1, 0, amber ? 2 : 1, 0), 0u);
        EXPECT_EQ(amber ? MinimizeZoneWithAmber(l, path.c_str()) : MinimizeZone(l, path.c_str()),
                  0);
        return ReadFile(path);
    }
    // The text after the line that starts with `from`.
    static std::string After(const std::string &job, const std::string &from) {
        const auto at = job.find(from);
        return at == std::string::npos ? "" : job.substr(at + from.size());
    }
};

// What an independent PDB reader found in the PDB part of each golden job: the atom count
// and the sums of x, y and z (tests/fixtures/golden/energy/jobs_reference.txt, made by
// jobs_reference.py there).
struct Reference {
    long atoms = 0;
    f64 sum[3] = {0, 0, 0};
};
std::map<std::string, Reference> References() {
    std::map<std::string, Reference> out;
    std::ifstream in(std::string(ORMEX_FIXTURES) + "/golden/energy/jobs_reference.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        std::string name;
        Reference r;
        f >> name >> r.atoms >> r.sum[0] >> r.sum[1] >> r.sum[2];
        out[name] = r;
    }
    return out;
}

TEST_F(MmJobTest, JobsOfRealEntriesMatchTheGoldenFilesAndTheIndependentReader) {
    struct Case {
        const char *entry;
        bool amber;
        const char *golden;
    };
    const std::map<std::string, Reference> refs = References();
    for (const Case &c : {Case{"1ubi.pdb.gz", false, "charmm_1ubi.txt"},
                          Case{"1ubi.pdb.gz", true, "amber_1ubi.txt"},
                          Case{"2hhb.pdb.gz", false, "charmm_2hhb.txt"},
                          Case{"2hhb.pdb.gz", true, "amber_2hhb.txt"}}) {
        SCOPED_TRACE(c.golden);
        ResetAllGlobals();
        UseFolders();
        const i16 l = LoadEntry(c.entry);
        LayerRecord &L = PDB[l];
        SelectNone(l, l);
        // A zone of residues 10 to 20 of each chain is free to move.
        for (u16 g = 0; g < L.nbGroups; ++g) {
            const i32 n = ResNumValue(L.groups[g]->resNum);
            if (L.groups[g]->kind <= 'Y' && n >= 10 && n <= 20)
                L.groups[g]->flags |= kGroupSelected;
        }
        if (c.amber && std::string(c.entry) == "2hhb.pdb.gz") {
            // Each chain numbers from 1: refused until the residues are numbered through.
            EXPECT_EQ(MinimisationJobRefusal(l, true), kNumberingProblem);
            i32 next = 1;
            for (u16 g = 0; g < L.nbGroups; ++g)
                if (L.groups[g]->kind <= 'Y' && !(L.groups[g]->flags & (kGroupHHT | kGroupOXT)))
                    std::snprintf(L.groups[g]->resNum, sizeof L.groups[g]->resNum, "%-4d", next++);
        }
        const std::string got = Job(l, c.amber, "real.job");
        const std::string golden = std::string(ORMEX_FIXTURES) + "/golden/energy/" + c.golden;
        if (std::getenv("ORMEX_UPDATE_GOLDEN")) WriteFile(golden, got);
        EXPECT_EQ(got, ReadFile(golden));

        // The layer's atoms the PDB part holds (amino acids with a position; the CHARMM
        // script adds the hetero groups before its END) against the reader's numbers.
        Reference want;
        for (u16 g = 0; g < L.nbGroups; ++g) {
            const GroupRecord *G = L.groups[g];
            const bool het = G->kind == kKindHetero;
            if (G->kind > 'Y' && !(het && !c.amber)) continue;
            if (G->flags & kGroupHHT) continue;
            int slots = G->atomCount;
            if (G->kind == kKindUnknownAA && !(G->flags & kGroupOXT)) slots -= 1;
            for (int s = 0; s < slots; ++s) {
                const f64 *p = G->coords()[s];
                // An atom without a position has no line, in the PDB part as in the script.
                if (IsUndefinedCoord(p)) continue;
                ++want.atoms;
                for (int k = 0; k < 3; ++k)
                    want.sum[k] += p[k];
            }
        }
        if (!refs.count(c.golden)) {
            ADD_FAILURE() << "no reference numbers";
            continue;
        }
        const Reference &ref = refs.at(c.golden);
        EXPECT_EQ(ref.atoms, want.atoms);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(ref.sum[k], want.sum[k], 0.0005 * want.atoms + 1e-6);
    }
}

TEST_F(MmJobTest, CharmmSequenceBlocksBreakEveryTwentyNames) {
    const i16 l = LoadText(PdbOf(Glycines('A', 45)));
    SelectAll(l, l);
    const std::string job = Job(l, false, "seq.charmm");
    const std::string twenty = [] {
        std::string s;
        for (int i = 0; i < 19; ++i)
            s += "GLY ";
        return s + "GLY\n";
    }();
    EXPECT_NE(job.find("READ SEQUENCE CARD\n45   \n" + twenty + twenty +
                       "GLY GLY GLY GLY GLY \nGENERATE XA SETUP\n"),
              std::string::npos);
}

TEST_F(MmJobTest, CharmmFixedAtomsAndRestraintsFollowTheSettings) {
    const i16 l = LoadText(PdbOf(Glycines('A', 6)));
    SelectAll(l, l);
    // Every residue selected, force 2.0 on CA: no fixed atoms, the restraint before ABNR.
    gHARM = 2.0;
    gHARMwhat = 1;
    std::string job = Job(l, false, "all.charmm");
    EXPECT_EQ(job.find("CONS FIX"), std::string::npos);
    EXPECT_NE(After(job, "CUTNB 9.0 CTOFNB 8.0 CTONNB 7.0 WMIN 1.5 EPS 1.0\n")
                  .rfind("MINI SD NSTEP 100 NPRINT 100\nMINI CONJ NSTEP 200 NPRINT 200\n"
                         "COOR COPY COMP\n"
                         "CONS HARM SELE ATOM * * CA END FORCE   2.00 COMP MASS\n"
                         "MINI ABNR NSTEP 200 NPRINT 200\nMINI ABNR NSTEP 200 NPRINT 200\n"
                         "OPEN WRITE CARD UNIT 15 NAME -\n_O_\nWRITE COOR PDB UNIT 15\nSTOP\n",
                         0),
              std::string::npos);
    // A zero force constant fixes the backbone; the unselected residues are fixed by runs.
    gHARM = 0;
    gHARMwhat = 2;
    SelectNone(l, l);
    for (u16 g : {1, 2, 4})
        PDB[l].groups[g]->flags |= kGroupSelected;
    job = Job(l, false, "zone.charmm");
    EXPECT_NE(job.find("CONS FIX SELE TYPE CA .OR. TYPE N .OR. TYPE C .OR. .not. (-\n"
                       "     RESID 2:3 -\n.OR. RESID 5 -\n) END\nMINI SD"),
              std::string::npos);
    EXPECT_EQ(job.find("CONS HARM"), std::string::npos);

    // Several chains name each selected residue with its chain.
    std::vector<Res> two = Glycines('A', 2);
    for (const Res &r : Glycines('B', 2))
        two.push_back(r);
    const i16 m = LoadText(PdbOf(two));
    SelectNone(m, m);
    PDB[m].groups[1]->flags |= kGroupSelected;
    PDB[m].groups[2]->flags |= kGroupSelected;
    gHARMwhat = 0;
    job = Job(m, false, "chains.charmm");
    EXPECT_NE(job.find("CONS FIX SELE   .not. (-\n     ATOM XA 2 * -\n.OR. ATOM XB 1 * -\n) END\n"),
              std::string::npos);
}

TEST_F(MmJobTest, AmberSequencesNameHistidinesAndBridgedCysteines) {
    auto cys = [](char chain, int n, std::array<f64, 3> sg) {
        return Res{"CYS", chain, n, {{" CB", {0.0, -1.5, 0.0}}, {" SG", sg}}};
    };
    // Chain A: CYS 1, HIS 2, GLY 3; chain B: CYS 4, whose SG lies 2 A from chain A's.
    std::vector<Res> r = {cys('A', 1, {0.0, -3.0, 5.0}),
                          {"HIS", 'A', 2, {{" CB", {0.0, -1.5, 0.0}}}},
                          {"GLY", 'A', 3},
                          cys('B', 4, {-31.4, -3.0, 7.0})};
    const i16 l = LoadText(PdbOf(r));
    SelectAll(l, l);
    std::string job = Job(l, true, "ss.amber");
    const std::string input = After(job, "END\n");
    EXPECT_EQ(input.substr(0, input.find("QUIT\n")),
              " hand\n \n \nDU\n    0    0    0    0    0\n"
              " hand\nP   1    0    1    3    1\nCYX 2HID 2GLY 2\n \n \n"
              " hand\nP   1    0    1    3    1\nCYX 2\n \n    1    1SG  SG      1\n \n");
    EXPECT_NE(job.find("QUIT\n*EOF\nAB\n \n#Energy Minimisation Job\n &cntrl\n"
                       "    imin=1, maxcyc=200, cut=12.0,\n"
                       "    nsnb=20, idiel=0, scee=2.0, ntpr=50, ibelly=0 \n &end\n"),
              std::string::npos);
    // The layer keeps its kinds.
    EXPECT_EQ(PDB[l].groups[0]->kind, 'C');

    // Without a disulfide: P 0 and no SG lines; belly groups for a zone.
    const i16 m = LoadText(PdbOf(Glycines('A', 6, 11)));
    SelectNone(m, m);
    for (u16 g : {1, 2, 4})
        PDB[m].groups[g]->flags |= kGroupSelected;
    gAmberHARMwhat = 1;
    job = Job(m, true, "belly.amber");
    EXPECT_NE(job.find("P   0    0    1    3    1\nGLY 2GLY 2GLY 2GLY 2GLY 2GLY 2\n \nQUIT\n"),
              std::string::npos);
    EXPECT_EQ(job.find("SG  SG"), std::string::npos);
    EXPECT_NE(job.find("ibelly=1 \n &end\n"
                       "Group0\nFIND\n* * S *\n* * B *\n* * 3 *\n* * E *\nN N M *\nC C M *\n"
                       "SEARCH\nRES 2 3\nEND\n"
                       "Group1\nFIND\n* * S *\n* * B *\n* * 3 *\n* * E *\nN N M *\nC C M *\n"
                       "SEARCH\nRES 5 5\nEND\nEND\n"),
              std::string::npos);
}

TEST_F(MmJobTest, RefusedJobsWriteNothing) {
    const i16 l = LoadText(PdbOf(Glycines('A', 4)));
    SelectNone(l, l);
    for (bool amber : {false, true}) {
        const std::string path = JobPath("refused.job");
        EXPECT_EQ(MinimisationJobRefusal(l, amber), kNoAminoAcidsSelected);
        EXPECT_EQ(amber ? MinimizeZoneWithAmber(l, path.c_str()) : MinimizeZone(l, path.c_str()),
                  1);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    EXPECT_TRUE(Shown("No amino-acids selected for minimisation"));
    SelectAll(l, l);
    std::snprintf(PDB[l].groups[2]->resNum, sizeof PDB[l].groups[2]->resNum, "%-4d", 7);
    const std::string path = JobPath("jump.amber");
    WriteFile(path, "kept\n");
    EXPECT_EQ(MinimizeZoneWithAmber(l, path.c_str()), 1);
    EXPECT_EQ(ReadFile(path), "kept\n");
    EXPECT_TRUE(Shown("Job not created: residues numbering problem."));
    // CHARMM takes the same numbering.
    EXPECT_EQ(MinimizeZone(l, path.c_str()), 0);
    EXPECT_EQ(ReadFile(path).rfind("kept\nEND\nOPEN READ UNIT 1 _TOP\n", 0), 0u);
}

} // namespace
} // namespace ormex
