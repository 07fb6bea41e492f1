// The GROMOS minimisation job: golden jobs of real entries, the coordinate block read back,
// the numbering, locked lists, disulfides, hetero descriptions and the file's safety.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "energy/mm_jobs.h"
#include "energy_fixture.h"
#include "hand_pdb.h"
#include "model/selection.h"

namespace ormex {
namespace {

using testing_energy::EnergyTest;
using testing_energy::ReadFile;
using testing_energy::TempDir;
using testing_energy::WriteFile;

using testing_energy::Glycines;
using testing_energy::PdbOf;
using testing_energy::Res;

// Each test loads a layer, sets which residues are selected, runs a job writer on a file in the
// temporary folder and compares the text with the expected lines, so the selection has to be made
// before the call. Gromos_Output writes the full job with topology input and coordinates, while
// MinimizeZoneWithGromos adds just a run list and a locked list. Both append, which is why paths
// come from JobPath, which removes any earlier file. LockedLines and ReadPositions turn parts of
// the text into values. Residue numbers in a job are its own count from 1, not those of the PDB
// text.
class GromosJobTest : public testing_energy::JobTest {
  protected:
    // Lines of the job between the locked-list heading and the end.
    static std::vector<std::string> LockedLines(const std::string &job) {
        const std::string head = "# List of Locked residues (Those not selected in ORMEX).\n";
        // The last heading is the one wanted, because jobs are appended and a file may hold
        // several. Everything below it counts as the list, so a section written after the list
        // would show up as extra lines.
        std::vector<std::string> out;
        const auto at = job.rfind(head);
        // No heading gives the same empty result as a heading with nothing below it; a test that
        // expects an empty list accepts both.
        if (at == std::string::npos) return out;
        std::istringstream in(job.substr(at + head.size()));
        for (std::string l; std::getline(in, l);)
            out.push_back(l);
        return out;
    }
};

// The POSITION block of the first chain, re-read: residue number, atom name, x, y, z (nm).
struct PositionLine {
    // The job's own number, counted from 1 along the chain, not the layer's resNum.
    int residue;
    std::string atom;
    f64 x, y, z;
};
// Reads by fixed columns: residue in 0-4, atom name in 12-14, then three numbers of 15 characters
// from columns 24, 39 and 54. A job without the block gives an empty vector, and text that is not
// a number makes stoi or stod throw, which fails the test.
std::vector<PositionLine> ReadPositions(const std::string &job) {
    std::vector<PositionLine> out;
    const auto at = job.find("POSITION\n");
    if (at == std::string::npos) return out;
    // 9 is the length of "POSITION\n", so reading starts on the line after the heading. As find
    // takes the first match, only the first chain's block is read.
    std::istringstream in(job.substr(at + 9));
    for (std::string l; std::getline(in, l) && l != "END";) {
        if (l.empty() || l[0] == '#') continue;
        PositionLine p;
        p.residue = std::stoi(l.substr(0, 5));
        // The name keeps its trailing blanks, so CA comes back as "CA " and has to be compared in
        // that form.
        p.atom = l.substr(12, 3);
        p.x = std::stod(l.substr(24, 15));
        p.y = std::stod(l.substr(39, 15));
        p.z = std::stod(l.substr(54, 15));
        out.push_back(p);
    }
    return out;
}

TEST_F(GromosJobTest, JobsOfRealEntriesMatchTheGoldenFiles) {
    struct Case {
        const char *entry;
        const char *golden;
        char chainSelected; // 0: everything
    };
    for (const Case &c :
         {Case{"1ubi.pdb.gz", "gromos_1ubi.txt", 0}, Case{"2hhb.pdb.gz", "gromos_2hhb.txt", 'B'}}) {
        SCOPED_TRACE(c.entry);
        // Starting each entry from reset globals keeps the entry before it from affecting the
        // golden text. The folders are set after the reset, so that these paths are the ones in
        // force when the entry loads.
        ResetAllGlobals();
        UseFolders();
        const i16 l = LoadEntry(c.entry);
        SelectNone(l, l);
        // With chainSelected 0 every group is flagged; with 'B' only chain B is, so the second
        // golden file also covers a partly selected layer. The flag is OR-ed in to leave the
        // group's other flags alone.
        for (u16 g = 0; g < PDB[l].nbGroups; ++g)
            if (!c.chainSelected || PDB[l].groups[g]->chain == c.chainSelected)
                PDB[l].groups[g]->flags |= kGroupSelected;
        const std::string path = JobPath("job.gromos");
        ASSERT_EQ(Gromos_Output(l, path.c_str()), 0u);
        const std::string got = ReadFile(path);
        const std::string golden = std::string(ORMEX_FIXTURES) + "/golden/energy/" + c.golden;
        // When the variable is set, even to an empty value, the golden file is rewritten first and
        // the comparison below then passes by construction. Changes in the rewritten files have to
        // be read by eye.
        if (std::getenv("ORMEX_UPDATE_GOLDEN")) WriteFile(golden, got);
        EXPECT_EQ(got, ReadFile(golden));
    }
}

TEST_F(GromosJobTest, CoordinateBlockGivesBackEveryAtomToTheFilesPrecision) {
    const i16 l = LoadEntry("1ubi.pdb.gz");
    SelectAll(l, l);
    const std::string path = JobPath("job.gromos");
    ASSERT_EQ(Gromos_Output(l, path.c_str()), 0u);
    const std::vector<PositionLine> lines = ReadPositions(ReadFile(path));
    // Every defined atom of every amino acid once, in the job's order, then the OE line.
    std::vector<PositionLine> want;
    const LayerRecord &L = PDB[l];
    for (u16 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        // Kinds that sort after 'Y' are not amino acids here and have no place in the expected
        // list.
        if (G->kind > 'Y') continue;
        std::vector<int> order;
        // Slots 2 and 3, the backbone C and O, come after the side chain in the job. A residue
        // with six atoms is expected in the order 0, 1, 4, 5, 2, 3.
        for (int s = 0; s < G->atomCount; ++s)
            if (s != 2 && s != 3) order.push_back(s);
        for (int s = 2; s <= 3 && s < G->atomCount; ++s)
            order.push_back(s);
        for (int s : order) {
            const f64 *p = G->coords()[s];
            if (IsUndefinedCoord(p)) continue;
            // g + 1 equals the job's number only because this entry's amino acids are its first
            // groups and form one chain. Skipping the first character of the four-character layer
            // name turns " CA " into "CA ", the form ReadPositions returns.
            want.push_back({g + 1, std::string(L.atoms[g][s].name + 1, 3), p[0], p[1], p[2]});
        }
    }
    // The one extra line is the OE atom that closes the chain.
    ASSERT_EQ(lines.size(), want.size() + 1);
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].residue, want[i].residue);
        // A CD1 atom is checked by residue and position only; its name in the job is not held to
        // the layer's.
        if (want[i].atom != "CD1") {
            EXPECT_EQ(lines[i].atom, want[i].atom);
        }
        // Angstroms become nanometres by the factor 0.1. Nine decimals are written, so rounding
        // can be off by up to 5e-10, and the small excess in the tolerance covers floating-point
        // error.
        EXPECT_NEAR(lines[i].x, want[i].x * 0.1, 5.1e-10);
        EXPECT_NEAR(lines[i].y, want[i].y * 0.1, 5.1e-10);
        EXPECT_NEAR(lines[i].z, want[i].z * 0.1, 5.1e-10);
    }
    EXPECT_EQ(lines.back().atom, "OE ");
    // OE is expected 0.5 A further along z than the last atom written: an O at z = 20.0 A gives
    // 2.05 nm.
    EXPECT_NEAR(lines.back().z, (want.back().z + 0.5) * 0.1, 5.1e-10);
}

TEST_F(GromosJobTest, LockedListsNumberChainsOnFromTheChainsBefore) {
    // Chain A starts at residue 5 and chain C at 300, so PDB numbers leaking into the list would
    // be noticed. The same vector grows from two chains to three, and each load makes its own
    // layer.
    std::vector<Res> r = Glycines('A', 100, 5);
    for (const Res &x : Glycines('B', 50, 1))
        r.push_back(x);
    const i16 two = LoadText(PdbOf(r));
    for (const Res &x : Glycines('C', 80, 300))
        r.push_back(x);
    const i16 three = LoadText(PdbOf(r));
    for (i16 l : {two, three}) {
        SelectNone(l, l);
        // Only the first residue is free, so chain A's range starts at 2. Chain B's 50 residues
        // follow as 101-150 and chain C's 80 as 151-230; ranges are not merged across a chain
        // boundary.
        PDB[l].groups[0]->flags |= kGroupSelected;
    }
    const std::string path = JobPath("locked.gromos");
    ASSERT_EQ(Gromos_Output(two, path.c_str()), 0u);
    EXPECT_EQ(LockedLines(ReadFile(path)), (std::vector<std::string>{"2-100", "101-150"}));
    const std::string path3 = JobPath("locked3.gromos");
    ASSERT_EQ(Gromos_Output(three, path3.c_str()), 0u);
    EXPECT_EQ(LockedLines(ReadFile(path3)),
              (std::vector<std::string>{"2-100", "101-150", "151-230"}));
    // With restraint values in place of locks the list stays empty, and the BFACTOR block
    // holds 100 / weight, or 99.99 in single precision for a weight below 2.
    gGromosHarmWhat = 1;
    // The selected residue 1 has weight 1, and 100 / 1 is over the limit, so 99.99 is written.
    gGromosHarmSelected = 1;
    // The other residues get 100 / 400 = 0.25. Residue 2 begins at atom 5, after the four atoms of
    // residue 1.
    gGromosHarmNonSelected = 400;
    const std::string path4 = JobPath("restrained.gromos");
    ASSERT_EQ(Gromos_Output(two, path4.c_str()), 0u);
    const std::string job = ReadFile(path4);
    EXPECT_TRUE(LockedLines(job).empty());
    const auto bf = job.find("BFACTOR\n");
    ASSERT_NE(bf, std::string::npos);
    EXPECT_EQ(job.substr(bf + 8, 40), "    1 GLY   N          1   99.989997864\n");
    EXPECT_NE(job.find("    2 GLY   N          5    0.250000000\n", bf), std::string::npos);
}

TEST_F(GromosJobTest, TheLayerKeepsItsNumbersAndTheProblemsAreListed) {
    // Chain with a gap (5 to 9), an insertion code and a residue with a missing atom.
    std::vector<Res> r = {{"GLY", 'A', 3},
                          {"GLY", 'A', 4},
                          {"GLY", 'A', 5},
                          {"GLY", 'A', 9},
                          {"GLY", 'A', 9, {}, 'A'}};
    // CB is given here so that the residue has a slot 4 whose position can be taken away below.
    r.push_back({"ALA", 'A', 10, {{" CB", {0.0, -1.0, 1.2}}}});
    const i16 l = LoadText(PdbOf(r));
    SelectAll(l, l);
    std::vector<std::string> before;
    for (u16 g = 0; g < PDB[l].nbGroups; ++g)
        before.push_back(PDB[l].groups[g]->resNum);
    // Remove the CB's position: a missing atom.
    GroupRecord *ala = PDB[l].groups[PDB[l].nbGroups - 1];
    // Guards the write to slot 4; the backbone alone fills slots 0 to 3.
    ASSERT_GE(ala->atomCount, 5);
    for (int k = 0; k < 3; ++k)
        ala->coords()[4][k] = kUndefinedCoord;
    const std::string path = JobPath("gaps.gromos");
    ASSERT_EQ(Gromos_Output(l, path.c_str()), 0u);
    for (u16 g = 0; g < PDB[l].nbGroups; ++g)
        EXPECT_EQ(before[g], PDB[l].groups[g]->resNum);
    const std::string job = ReadFile(path);
    // The job numbers the chain from 1 and says where to renumber from.
    EXPECT_NE(job.find("***      3 ***-----Chain Should be renumbered from 3 after minimisation"),
              std::string::npos);
    // The sixth residue is ALA 10 in the layer. Five glycines of four atoms take numbers 1 to 20,
    // so its CA is atom 22; the pattern stops after the first digit.
    EXPECT_NE(job.find("    6 ALA   CA        2"), std::string::npos);
    // An undefined atom gets no coordinate line at all. The problem text does not match this
    // search, because there the name stands between quotes, not blanks.
    EXPECT_EQ(job.find(" CB "), std::string::npos);
    // The problems: in comment lines of the job and in one message.
    const std::vector<std::string> &p = LastJobProblems();
    ASSERT_FALSE(p.empty());
    bool missing = false;
    // Every problem must appear in the file as its own "# " line, and at least one must name the
    // missing CB with the layer's residue number, 10, not the job's 6.
    for (const std::string &s : p) {
        EXPECT_NE(job.find("# " + s + "\n"), std::string::npos) << s;
        missing = missing || s.find("missing atom 'CB ' of ALA 10") != std::string::npos;
    }
    EXPECT_TRUE(missing);
    EXPECT_TRUE(Shown("missing atom 'CB ' of ALA 10"));
}

TEST_F(GromosJobTest, ChainStartsDecideTheHeadOfTheTopologyInput) {
    // This chain and the one below both go on with GLY, so the differences in the head come from
    // the first residue.
    std::vector<Res> pro = {{"PRO", 'A', 1}, {"GLY", 'A', 2}, {"GLY", 'A', 3}};
    const i16 l = LoadText(PdbOf(pro));
    SelectAll(l, l);
    const std::string path = JobPath("pro.gromos");
    ASSERT_EQ(Gromos_Output(l, path.c_str()), 0u);
    const std::string job = ReadFile(path);
    for (const char *zero :
         {"#NACH[1]\n0\n", "#NEAT[1]\n0\n", "#NBT[1]\n0\n", "#NBAT[1]\n0\n", "#NDAT[1]\n0\n"})
        EXPECT_NE(job.find(zero), std::string::npos) << zero;
    EXPECT_EQ(job.find("  H1   1"), std::string::npos);

    std::vector<Res> gly = {{"GLY", 'A', 1}, {"GLY", 'A', 2}};
    const i16 g = LoadText(PdbOf(gly));
    SelectAll(g, g);
    const std::string path2 = JobPath("gly.gromos");
    ASSERT_EQ(Gromos_Output(g, path2.c_str()), 0u);
    const std::string job2 = ReadFile(path2);
    EXPECT_NE(job2.find("#NACH[1]\n3\n"), std::string::npos);
    EXPECT_NE(job2.find("#NBAT[1]\n5\n"), std::string::npos);
    // The first residue's C atom number: 6 for "GLY ".
    EXPECT_NE(job2.find("     1     3     5     6      14\n"), std::string::npos);
    EXPECT_NE(job2.find("    2       0       0       0\n"), std::string::npos);
    // Block names are padded to four characters and followed by a blank, hence two blanks after
    // GLY.
    EXPECT_NE(job2.find("GLY  GLY  \n"), std::string::npos);
}

TEST_F(GromosJobTest, DisulfidesPairCysteinesOfOneChainOnly) {
    // SG atoms 2.0 A apart in chain A (residues 1 and 3), and across chains A and B.
    auto cys = [](char chain, int n, f64 sgY) {
        return Res{"CYS", chain, n, {{" CB", {0.0, -1.5, 0.0}}, {" SG", {0.0, sgY, 5.0}}}};
    };
    // Residue 3 of A lies 7.6 A further along x: its SG offset brings it back over residue 1's.
    std::vector<Res> r = {cys('A', 1, -3.0), {"GLY", 'A', 2}, cys('A', 3, -3.0)};
    // extra[1] is the SG. Residue 3's CA is at x = 9.05, so the offset -7.6 puts its SG at (1.45,
    // -3, 7), straight above residue 1's at (1.45, -3, 5): 2.0 A apart.
    r[2].extra[1].second = {-7.6, -3.0, 7.0};
    const i16 l = LoadText(PdbOf(r));
    SelectAll(l, l);
    const std::string path = JobPath("ss.gromos");
    ASSERT_EQ(Gromos_Output(l, path.c_str()), 0u);
    std::string job = ReadFile(path);
    EXPECT_NE(job.find("CYS1 GLY  CYS2 \n"), std::string::npos);
    // The pair is given by job residue numbers. The partners are also told apart by name, CYS1 for
    // the first and CYS2 for the second.
    EXPECT_NE(job.find("#NMSS[1..NRSS,1..2]\n    1    3\n"), std::string::npos);
    // The layer's kinds stay as they were.
    EXPECT_EQ(PDB[l].groups[0]->kind, 'C');
    EXPECT_EQ(PDB[l].groups[2]->kind, 'C');

    // Across chains: no bridge, both CYSH.
    std::vector<Res> x = {cys('A', 1, -3.0), cys('B', 1, -3.0)};
    // Chain B starts at 3.8 + 20 = 23.8, so this offset gives the same 2.0 A distance as before.
    // Only the change of chain can keep the two from pairing.
    x[1].extra[1].second = {-23.8, -3.0, 7.0}; // back over chain A's SG (chains 20 A apart)
    const i16 m = LoadText(PdbOf(x));
    SelectAll(m, m);
    const std::string path2 = JobPath("ss2.gromos");
    ASSERT_EQ(Gromos_Output(m, path2.c_str()), 0u);
    job = ReadFile(path2);
    EXPECT_EQ(job.find("CYS1"), std::string::npos);
    EXPECT_EQ(job.find("#NMSS"), std::string::npos);
    // Each chain holds one residue, so the line of block names is this name alone.
    EXPECT_NE(job.find("CYSH \n"), std::string::npos);
}

TEST_F(GromosJobTest, HeteroGroupsAreWrittenFromTheirDescriptionOrListed) {
    // A folder with only two descriptions covers three cases: MOH can be used, SO4 is malformed
    // and XYZ has none. UseFolders in SetUp puts the usual topology folder back for the next test.
    const std::string topo = TempDir() + "/grmtopol_het";
    std::filesystem::create_directories(topo);
    WriteFile(topo + "/MOH.het", "#     MEOH\n O    OM   \n");
    WriteFile(topo + "/SO4.het", "not a description\n");
    SetFolderPath(kFolderTopology, topo.c_str());
    std::string text = PdbOf({{"GLY", 'A', 1}, {"GLY", 'A', 2}});
    text.resize(text.size() - 4); // drop END
    text += "HETATM   20  S   SO4 A   3      10.000  10.000  10.000  1.00 20.00\n"
            "HETATM   21  O   MOH W   1      30.000  30.000  30.000  1.00 20.00\n"
            "HETATM   22  O   MOH W   2      33.000  30.000  30.000  1.00 20.00\n"
            "HETATM   23  C1  XYZ X   1      40.000  30.000  30.000  1.00 20.00\n"
            "END\n";
    const i16 l = LoadText(text);
    SelectAll(l, l);
    const std::string path = JobPath("het.gromos");
    ASSERT_EQ(Gromos_Output(l, path.c_str()), 0u);
    // X is not counted among the chains, since its only group is left out. The MOH atoms at x = 30
    // and 33 A must come out as 3.0 and 3.3 nm under the names in the description, with END
    // straight after them.
    const std::string job = ReadFile(path);
    // Two chains: A (two glycines and the sulfate, whose description is malformed) and W.
    EXPECT_NE(job.find("GROMOS_MINIMISATION_JOB\nnumber of GROMOS chains that follow in this "
                       "file:\n2\n"),
              std::string::npos);
    // The MOH chain: building blocks from the description, no OE line, no tail atoms.
    EXPECT_NE(
        job.find("    1 MEOH  OM         1    3.000000000    3.000000000    3.000000000\n"
                 "    2 MEOH  OM         2    3.300000000    3.000000000    3.000000000\nEND\n"),
        std::string::npos);
    EXPECT_NE(job.find("0       0           2       0\n#\n#building block names\n"
                       "#AANM[1..NRAA+NHEME+NMOL]\nMEOH MEOH \n"),
              std::string::npos);
    EXPECT_TRUE(Shown("Wrong File Format for residue SO4.het"));
    EXPECT_TRUE(Shown("Warning: some groups will be ignored (Nucleotides or HETATMs)"));
    EXPECT_TRUE(Shown("left out: XYZ 1 chain 'X' (no GROMOS description file)"));
    EXPECT_NE(job.find("# left out: XYZ 1 chain 'X'"), std::string::npos);

    // The buffer is both input and output, so it needs room for more than the residue name. A
    // known name is replaced by its building block name; an unknown one returns 1 and leaves the
    // file name that was looked for.
    char name[16] = " MOH";
    EXPECT_EQ(CheckIfKnownHETATM(name, 1), 0u);
    EXPECT_EQ(std::string(name, 4), "MEOH");
    char unknown[16] = "XYZ";
    EXPECT_EQ(CheckIfKnownHETATM(unknown, 0), 1u);
    EXPECT_STREQ(unknown, "XYZ.het");
}

TEST_F(GromosJobTest, RunListsFollowThePlan) {
    const i16 l = LoadText(PdbOf(Glycines('A', 4)));
    SelectAll(l, l);
    for (MinimRunEntry &e : gGromosMini)
        e.enabled = 0;
    const std::string path = JobPath("runs.gromos");
    ASSERT_EQ(Gromos_Output(l, path.c_str()), 0u);
    EXPECT_NE(ReadFile(path).find("# List of GROMOS Minimisation jobs.\n#\n$NBMIN = 0;\n1;\n"),
              std::string::npos);
    // Enabling one entry in the middle of the plan shows that NBMIN counts the enabled runs while
    // each run keeps its index in the table: one run, labelled 3.
    gGromosMini[3] = MinimRunEntry{2, 0, 150, 1};
    const std::string path2 = JobPath("runs2.gromos");
    ASSERT_EQ(Gromos_Output(l, path2.c_str()), 0u);
    EXPECT_NE(ReadFile(path2).find("$NBMIN = 1;\n#\n# Minimisation 3:\n$NTEM[3] = 2;\n"
                                   "$NSTLIM[3] = 150;\n$NTR[3] = 3;\n$CHO[3] = 100.000000;\n1;\n"),
              std::string::npos);
}

TEST_F(GromosJobTest, RefusedOrFailedJobsLeaveTheFileAsItWas) {
    const i16 l = LoadText(PdbOf(Glycines('A', 3)));
    SelectNone(l, l);
    const std::string path = JobPath("refused.gromos");
    EXPECT_EQ(Gromos_Output(l, path.c_str()), 1u);
    EXPECT_TRUE(Shown("No amino-acids selected for minimisation"));
    // JobPath removed any earlier file, so its absence shows that the refusal came before anything
    // was created.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(MinimizeZoneWithGromos(l, path.c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(path));

    // A file that cannot be made (its folder is a file).
    SelectAll(l, l);
    // A path below a regular file cannot be opened whatever the user's rights are, so the failure
    // does not depend on permissions.
    const std::string blocker = TempDir() + "/blocker";
    WriteFile(blocker, "x");
    EXPECT_EQ(Gromos_Output(l, (blocker + "/job").c_str()), 1u);
    EXPECT_TRUE(Shown("Cannot create file"));
    EXPECT_EQ(MinimizeZoneWithGromos(l, (blocker + "/job").c_str()), 1);
    EXPECT_TRUE(Shown("Cannot append to file"));

    // Appending keeps what the file held.
    WriteFile(path, "kept\n");
    ASSERT_EQ(Gromos_Output(l, path.c_str()), 0u);
    // rfind with position 0 can match only at the start, which makes this a test that the file
    // begins with the old text, directly followed by the job.
    EXPECT_EQ(ReadFile(path).rfind("kept\nGROMOS_MINIMISATION_JOB\n", 0), 0u);
}

TEST_F(GromosJobTest, ZoneRunListNumbersLockedResiduesFromTheFirstAminoAcid) {
    // Residues 21 to 30 count as 1 to 10 in the job. Groups 2, 3, 4 and 8 are therefore job
    // residues 3, 4, 5 and 9, which leaves 1-2, 6-8 and 10-10 locked; a single residue is still
    // written as a range.
    const i16 l = LoadText(PdbOf(Glycines('A', 10, 21)));
    SelectNone(l, l);
    for (u16 g : {2, 3, 4, 8})
        PDB[l].groups[g]->flags |= kGroupSelected;
    const std::string path = JobPath("zone.gromos");
    WriteFile(path, "previous job\n");
    ASSERT_EQ(MinimizeZoneWithGromos(l, path.c_str()), 0);
    // The whole file is compared, so this also shows that the zone job adds no coordinates or
    // topology input and keeps the text that was there before.
    EXPECT_EQ(ReadFile(path),
              "previous job\n"
              "#-------------------------------\n"
              "# List of GROMOS Minimisation jobs.\n#\n$NBMIN = 3;\n"
              "#\n# Minimisation 0:\n$NTEM[0] = 1;\n$NSTLIM[0] = 300;\n$NTR[0] = 3;\n"
              "#\n# Minimisation 1:\n$NTEM[1] = 2;\n$NSTLIM[1] = 200;\n$NTR[1] = 3;\n"
              "#\n# Minimisation 2:\n$NTEM[2] = 2;\n$NSTLIM[2] = 200;\n$NTR[2] = 3;\n"
              "1;\n#-------------------------------\n"
              "# List of Locked residues (Those not selected in ORMEX).\n"
              "1-2\n6-8\n10-10\n");
    // The selection is as it was.
    EXPECT_EQ(CountSelected(l), 4);
    // Every residue selected: NTR 0 and no locked list.
    SelectAll(l, l);
    const std::string all = JobPath("zone_all.gromos");
    ASSERT_EQ(MinimizeZoneWithGromos(l, all.c_str()), 0);
    EXPECT_NE(ReadFile(all).find("$NTR[0] = 0;\n"), std::string::npos);
    EXPECT_EQ(ReadFile(all).find("Locked"), std::string::npos);
    // A jump in the numbering refuses the job.
    std::snprintf(PDB[l].groups[5]->resNum, sizeof PDB[l].groups[5]->resNum, "%-4d", 40);
    // Group 5 was residue 26 and now reads 40 between 25 and 27. All residues are still selected,
    // so the refusal comes from the numbering and not from an empty selection.
    const std::string jump = JobPath("zone_jump.gromos");
    EXPECT_EQ(MinimizeZoneWithGromos(l, jump.c_str()), 1);
    EXPECT_TRUE(Shown("Job not created: residues numbering problem."));
    EXPECT_FALSE(std::filesystem::exists(jump));
}

} // namespace
} // namespace ormex
