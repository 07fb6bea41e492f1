// Residue assembly: template slot order, missing atoms, rebuilt backbone atoms, left-shifted
// atom names, nucleotides, ideal amino acids, and side chains rebuilt from a rotamer library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "model/geometry.h"
#include "model/pdb_in.h"
#include "model/pdb_reader.h"
#include "model/pdbwrite_output.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "pdb_dump.h"
#include "pdb_load_fixture.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {
namespace {

using testing_util::AtomLine;

f64 Dist(const f64 *a, const f64 *b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// The vertex is the middle argument, b, and the result is in degrees, since the tests compare it
// with values such as 110.1.
f64 Angle(const f64 *a, const f64 *b, const f64 *c) {
    return CalcAngle(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]);
}

// Adds one duty to the loading fixture. The rotamer library is global and outlives the test that
// loaded it, while tests such as IncompleteSideChainIsMarkedPink and IdealAminoAcids count on none
// being present, so it is dropped after each test.
class ResidueTest : public testing_util::LoadTest {
  protected:
    void TearDown() override {
        FreeRotoLib();
        LoadTest::TearDown();
    }
};

// Lysine backbone in the rotamer library's frame: CA at the origin, N on +x, C in the xz
// plane at negative z.
const f64 kN[3] = {1.458, 0, 0}, kCA[3] = {0, 0, 0}, kC[3] = {-0.551, 0, -1.420};
// The carbonyl O at 1.229 from C, 120.4 degrees from CA, torsion 130 to N.
const std::array<f64, 3> kOpos =
    AddAtomC(kC[0], kC[1], kC[2], kCA[0], kCA[1], kCA[2], kN[0], kN[1], kN[2], 1.229, 120.4, 130.0);
const f64 *const kO = kOpos.data();
// The rows are CB, CG, CD, CE and NZ, the order Lys() writes them in and the order of slots 4 to 8
// of a loaded lysine. Tests therefore compare row k with coords()[4 + k].
const f64 kLysSide[5][3] = {
    {-0.5, 1.45, 0.1}, {-0.2, 2.2, 1.4}, {-0.7, 3.6, 1.4}, {-0.4, 4.4, 2.6}, {-0.9, 5.8, 2.6}};

// Returns the PDB lines of one lysine, with N or NZ left out on request. Serial numbers belong to
// the atom and not to its position in the text: without N the first line is still number 2.
// MissingCalphaIsRebuiltOnTheSideOfCB relies on this to find the CA line.
std::string Lys(int n, bool withNZ, bool withN = true, char chain = 'A') {
    std::string t;
    if (withN) t += AtomLine("ATOM", 1, " N  ", "LYS", chain, n, kN[0], kN[1], kN[2]);
    t += AtomLine("ATOM", 2, " CA ", "LYS", chain, n, kCA[0], kCA[1], kCA[2]);
    t += AtomLine("ATOM", 3, " C  ", "LYS", chain, n, kC[0], kC[1], kC[2]);
    t += AtomLine("ATOM", 4, " O  ", "LYS", chain, n, kO[0], kO[1], kO[2]);
    const char *names[5] = {" CB ", " CG ", " CD ", " CE ", " NZ "};
    // NZ is the last name in the list, so stopping at four drops just that atom.
    for (int k = 0; k < (withNZ ? 5 : 4); ++k)
        t += AtomLine("ATOM", 5 + k, names[k], "LYS", chain, n, kLysSide[k][0], kLysSide[k][1],
                      kLysSide[k][2]);
    return t;
}

TEST_F(ResidueTest, ExtraAtomIsNotKept) {
    std::string text = AtomLine("ATOM", 1, " N  ", "ALA", 'A', 1, 1.458, 0, 0) +
                       AtomLine("ATOM", 2, " CA ", "ALA", 'A', 1, 0, 0, 0) +
                       AtomLine("ATOM", 3, " CG ", "ALA", 'A', 1, 3, 3, 3) +
                       AtomLine("ATOM", 4, " C  ", "ALA", 'A', 1, -0.551, 0, -1.42) +
                       AtomLine("ATOM", 5, " O  ", "ALA", 'A', 1, -1.72, 0.2, -1.7) +
                       AtomLine("ATOM", 6, " CB ", "ALA", 'A', 1, -0.5, 1.45, 0.1);
    ASSERT_EQ(Load(text), 1);
    const GroupRecord *g = PDB[0].groups[0];
    // CG has no slot in the alanine template, so five of the six atoms read remain. The H checked
    // below sits at index 5, just past atomCount, and is counted in extraHydrogens instead.
    EXPECT_EQ(g->atomCount, 5);
    EXPECT_EQ(g->kind, 'A');
    EXPECT_EQ(g->extraHydrogens, 1);
    // CB is the last line of the text, but the template order is N, CA, C, O and then the side
    // chain, which puts it in slot 4.
    EXPECT_STREQ(PDB[0].atoms[0][4].name, " CB ");
    EXPECT_STREQ(PDB[0].atoms[0][5].name, " H  ");
    EXPECT_EQ(PDB[0].atoms[0][5].element, 1);
    EXPECT_EQ(g->coords()[4][1], 1.45);
    EXPECT_EQ(PDB[0].atoms[0][0].flags, kAtomDonor);
    EXPECT_EQ(PDB[0].atoms[0][3].flags, kAtomAcceptor);
    EXPECT_EQ(PDB[0].atoms[0][0].element, 7);
    // The residue number is kept as text, left-justified and padded with blanks to four
    // characters.
    EXPECT_STREQ(g->resNum, "1   ");
}

TEST_F(ResidueTest, IncompleteSideChainIsMarkedPink) {
    ASSERT_EQ(Load(Lys(12, false)), 1);
    const GroupRecord *g = PDB[0].groups[0];
    // Four backbone and five side-chain slots make nine. The absent NZ still owns slot 8, so code
    // that walks the slots must test for undefined coordinates.
    EXPECT_EQ(g->atomCount, 9);
    EXPECT_TRUE(g->flags & kGroupSideIncomplete);
    EXPECT_TRUE(g->flags & kGroupPolar);
    // The cast truncates: 0.43 * 65535 is 28180.05, which gives 28180. The groups hold a colour
    // index, so the expected colour goes through Color2Index before it is compared.
    RGBColor pink{65535, static_cast<u16>(0.43 * 65535), 65535};
    EXPECT_EQ(g->sideColor, Color2Index(pink));
    EXPECT_EQ(g->backboneColor, Color2Index(pink));
    EXPECT_NE(Log().find("Missing Atom:  NZ  for residue LYS   12 of chain 'A'"), std::string::npos)
        << Log();
    // Without a rotamer library nothing is placed: NZ stays unknown.
    EXPECT_EQ(g->coords()[8][0], kUndefinedCoord);
}

TEST_F(ResidueTest, MissingNitrogenIsRebuilt) {
    ASSERT_EQ(Load(Lys(7, true, false)), 1);
    const f64(*xyz)[3] = PDB[0].groups[0]->coords();
    // The rebuilt N comes from ideal geometry. Its bond to CA is 1.449 long, the length
    // IdealAminoAcids expects too, and not the 1.458 of the kN that was left out.
    EXPECT_NEAR(Dist(xyz[0], xyz[1]), 1.449, 1e-6);
    EXPECT_NEAR(Angle(xyz[0], xyz[1], xyz[2]), 110.1, 1e-6);
    EXPECT_NE(Log().find("Reconstructing atom 'N' of residue K 7    of chain 'A'"),
              std::string::npos)
        << Log();
}

TEST_F(ResidueTest, MissingCalphaIsRebuiltOnTheSideOfCB) {
    std::string text = Lys(3, true);
    // Cuts the text from the start of the CA record up to the start of the C record. Serial 2
    // belongs to CA and serial 3 to C, so exactly one line goes.
    text.erase(text.find("ATOM      2"), text.find("ATOM      3") - text.find("ATOM      2"));
    ASSERT_EQ(Load(text), 1);
    const f64(*xyz)[3] = PDB[0].groups[0]->coords();
    // CA is placed from C with one bond length and two angles, one to O and one to N. Two mirror
    // positions on either side of the O-C-N plane meet all three, so these checks alone can't tell
    // which one was taken.
    EXPECT_NEAR(Dist(xyz[1], xyz[2]), 1.52, 1e-6);
    EXPECT_NEAR(Angle(xyz[1], xyz[2], xyz[3]), 120.0, 1e-4);
    EXPECT_NEAR(Angle(xyz[1], xyz[2], xyz[0]), 34.3, 1e-4);
    // This settles the choice between the two positions: CA has to be within reach of CB, and the
    // mirror position would be more than 2.0 away from it.
    EXPECT_LE(Dist(xyz[1], xyz[4]), 2.0);
}

TEST_F(ResidueTest, ResiduesMissingMostOfTheirBackboneKeepTheAtomsTheFileGives) {
    // A histidine with N, CA and its side chain but no C and O, a residue holding only N,
    // a cysteine holding only SG, then a complete lysine.
    const std::string text = AtomLine("ATOM", 1, " N  ", "HIS", 'A', 1, 1.0, 0, 0) +
                             AtomLine("ATOM", 2, " CA ", "HIS", 'A', 1, 2.4, 0, 0) +
                             AtomLine("ATOM", 3, " CB ", "HIS", 'A', 1, 3.0, 1.4, 0) +
                             AtomLine("ATOM", 4, " CG ", "HIS", 'A', 1, 4.5, 1.4, 0) +
                             AtomLine("ATOM", 5, " ND1", "HIS", 'A', 1, 5.2, 2.5, 0) +
                             AtomLine("ATOM", 6, " CD2", "HIS", 'A', 1, 5.3, 0.3, 0) +
                             AtomLine("ATOM", 7, " CE1", "HIS", 'A', 1, 6.5, 2.1, 0) +
                             AtomLine("ATOM", 8, " NE2", "HIS", 'A', 1, 6.5, 0.8, 0) +
                             AtomLine("ATOM", 9, " N  ", "GLY", 'A', 2, 10, 0, 0) +
                             AtomLine("ATOM", 10, " SG ", "CYS", 'A', 3, 15, 0, 0) + Lys(4, true);
    ASSERT_EQ(Load(text), 1);
    const LayerRecord &L = PDB[0];
    ASSERT_EQ(L.nbGroups, 4);
    // Taken before the saved file is loaded further down, so the searches in the loop see only
    // what the first load reported.
    const std::string log = Log();
    struct Kept {
        u16 g;
        char kind;
        const char *defined; // slot names with coordinates, in slot order
        const char *logLine;
    };
    const Kept kept[] = {
        {0, 'H', " N  | CA | CB | CG | ND1| CD2| CE1| NE2|",
         "Warning: residue HIS    1 of chain 'A' lacks C, O of its backbone: it is kept with "
         "those atoms undefined"},
        {1, 'G', " N  |",
         "Warning: residue GLY    2 of chain 'A' lacks CA, C, O of its backbone: it is kept with "
         "those atoms undefined"},
        {2, 'C', " SG |",
         "Warning: residue CYS    3 of chain 'A' lacks N, CA, C, O of its backbone: it is kept "
         "with those atoms undefined"},
    };
    for (const Kept &k : kept) {
        // The kind follows from the residue name alone: the cysteine is recognised although SG is
        // the only atom it has.
        const GroupRecord *G = L.groups[k.g];
        EXPECT_EQ(G->kind, k.kind) << k.g;
        // Joins the names of the slots that have coordinates. For the histidine, slots 2 and 3 (C
        // and O) are skipped, so CB comes right after CA in the expected string.
        std::string defined;
        for (u32 s = 0; s < G->atomCount; ++s)
            if (!IsUndefinedCoord(G->coords()[s]))
                defined += std::string(L.atoms[k.g][s].name, 4) + "|";
        EXPECT_EQ(defined, k.defined) << k.g;
        EXPECT_NE(log.find(k.logLine), std::string::npos) << k.logLine << "\n" << log;
        EXPECT_FALSE(G->flags & kGroupSideIncomplete) << "no backbone to rebuild from: " << k.g;
    }
    // Histidine has ten slots, N, CA, C, O, CB, CG, ND1, CD2, CE1 and NE2, so NE2 is slot 9 even
    // though it was the eighth line read.
    EXPECT_EQ(L.groups[0]->coords()[9][0], 6.5) << "NE2 where the file puts it";
    EXPECT_EQ(L.groups[3]->kind, 'K');
    // Saved and reopened, the same atoms come back, and a second save is the first.
    const std::string saved = testing_util::WriteTemp("kept.pdb", "");
    const std::string again = testing_util::WriteTemp("kept_again.pdb", "");
    // Only the two paths are wanted from WriteTemp. With the empty files gone, whatever is read
    // back later must have been written by pdb_Output.
    std::remove(saved.c_str());
    std::remove(again.c_str());
    ASSERT_EQ(pdb_Output(0, saved.c_str(), 1, 0, 0, 0), 0);
    // This load adds a layer and replaces none: the first molecule stays in PDB[0], still referred
    // to by L, and the reopened one becomes PDB[1], so the two can be compared slot by slot.
    ASSERT_EQ(LoadPdbLayers(saved.c_str(), log_, 0), 1);
    ASSERT_EQ(PDB[1].nbGroups, 4);
    for (u16 g = 0; g < 4; ++g)
        for (u32 s = 0; s < L.groups[g]->atomCount; ++s) {
            const f64 *a = L.groups[g]->coords()[s], *b = PDB[1].groups[g]->coords()[s];
            // Undefined slots have to match as well. An atom that turned up only after saving
            // would mean that the marker for unknown coordinates had been written out as a
            // position.
            EXPECT_EQ(IsUndefinedCoord(a), IsUndefinedCoord(b)) << g << " " << s;
            if (!IsUndefinedCoord(a)) {
                // Exact equality is fair here, because both layers were read from PDB text and the
                // lysine is complete, so no position in it had to be calculated.
                EXPECT_EQ(a[0], b[0]) << g << " " << s;
            }
        }
    ASSERT_EQ(pdb_Output(1, again.c_str(), 1, 0, 0, 0), 0);
    // Keeps only the lines that begin with ATOM or TER, so the two saves are compared by their
    // atoms and chain ends and other records have no say. rfind with position 0 can match only at
    // the start of the line.
    auto atomLines = [](const std::string &path) {
        std::istringstream in(testing_util::ReadFile(path));
        std::string out;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("ATOM", 0) == 0 || line.rfind("TER", 0) == 0) out += line + "\n";
        return out;
    };
    EXPECT_EQ(atomLines(again), atomLines(saved));
    EXPECT_NE(atomLines(saved).find(" SG  CYS A   3      15.000"), std::string::npos);
}

TEST_F(ResidueTest, AtomsNoSlotTakesAreNamedInTheLog) {
    // An extra ' CG ' on an alanine and a second ' CB '.
    std::string text = AtomLine("ATOM", 1, " N  ", "ALA", 'A', 1, 1.458, 0, 0) +
                       AtomLine("ATOM", 2, " CA ", "ALA", 'A', 1, 0, 0, 0) +
                       AtomLine("ATOM", 3, " C  ", "ALA", 'A', 1, -0.551, 0, -1.42) +
                       AtomLine("ATOM", 4, " O  ", "ALA", 'A', 1, -1.7, 0.2, -1.7) +
                       AtomLine("ATOM", 5, " CB ", "ALA", 'A', 1, -0.5, 1.45, 0.1) +
                       AtomLine("ATOM", 6, " CB ", "ALA", 'A', 1, -0.6, 1.45, 0.1) +
                       AtomLine("ATOM", 7, " CG ", "ALA", 'A', 1, -0.2, 2.2, 1.4);
    ASSERT_EQ(Load(text), 1);
    ASSERT_EQ(PDB[0].nbGroups, 1);
    EXPECT_EQ(PDB[0].groups[0]->coords()[4][0], -0.5) << "the first CB is kept";
    const std::string log = Log();
    // The log gives one of two reasons for a dropped atom. CB has a slot that is already filled,
    // so it is called a repeat; CG below has no slot in alanine at all, so it is called foreign to
    // the template.
    EXPECT_NE(log.find("Warning: atom ' CB ' of residue ALA    1 of chain 'A' repeats an atom of "
                       "the same name: it was not kept"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Warning: atom ' CG ' of residue ALA    1 of chain 'A' is not an atom of "
                       "the ALA template: it was not kept"),
              std::string::npos)
        << log;
}

TEST_F(ResidueTest, LeftJustifiedNamesAreShifted) {
    std::string text;
    for (int n = 1; n <= 2; ++n) {
        // The offset of 5 per residue keeps the two serines apart: their CA atoms lie at x = 5 and
        // x = 10.
        f64 x = 5.0 * n;
        text += AtomLine("ATOM", 1, "N   ", "SER", 'A', n, x + 1.458, 0, 0) +
                AtomLine("ATOM", 2, "CA  ", "SER", 'A', n, x, 0, 0) +
                AtomLine("ATOM", 3, "C   ", "SER", 'A', n, x - 0.551, 0, -1.42) +
                AtomLine("ATOM", 4, "O   ", "SER", 'A', n, x - 1.72, 0.2, -1.7) +
                AtomLine("ATOM", 5, "CB  ", "SER", 'A', n, x - 0.5, 1.45, 0.1) +
                AtomLine("ATOM", 6, "OG  ", "SER", 'A', n, x - 0.2, 2.2, 1.4);
    }
    ASSERT_EQ(Load(text), 1);
    ASSERT_EQ(PDB[0].nbGroups, 2);
    for (int g = 0; g < 2; ++g) {
        // A name that was not shifted into its column would match no slot, and the side chain
        // would then count as incomplete.
        EXPECT_FALSE(PDB[0].groups[g]->flags & kGroupSideIncomplete) << g;
        // Slot 5 of a serine is OG, the second side-chain atom, and 2.2 is the y given on its
        // line.
        EXPECT_EQ(PDB[0].groups[g]->coords()[5][1], 2.2) << g;
    }
}

// A nucleotide of the given residue name with every backbone and base atom (coordinates
// spread out; the test only counts slots).
std::string Nucleotide(const char *resName, const std::vector<const char *> &names, int n = 1) {
    std::string t;
    int i = 0;
    for (const char *a : names) {
        ++i;
        // x equals the 1-based number of the line, so a test can tell from a slot's x which line
        // filled it.
        t += AtomLine("ATOM", i, a, resName, 'B', n, 1.0 * i, 0.5 * i, 0);
    }
    return t;
}

TEST_F(ResidueTest, NucleotideSlotCounts) {
    // These eleven names fill slots 0 to 10, so the first base atom is expected in slot 11.
    const std::vector<const char *> backbone = {" P  ", " OP1", " OP2", " O5'", " C5'", " C4'",
                                                " O4'", " C3'", " O3'", " C2'", " C1'"};
    std::vector<const char *> adenine = backbone;
    for (const char *a :
         {" N9 ", " C8 ", " N7 ", " C5 ", " C6 ", " N6 ", " N1 ", " C2 ", " N3 ", " C4 "})
        adenine.push_back(a);
    struct Case {
        const char *name;
        bool withO2;
        u16 count;
        u8 kind;
    };
    // The counts are 11 backbone atoms plus 10 base atoms, 21 in all, and one more when O2' is
    // present. The slot for O2' depends on the atom being in the file: an "  A" without it has 21
    // slots, like " DA". All three share the lower-case kind 'a'.
    const Case cases[] = {{" DA", false, 21, 'a'}, {"  A", true, 22, 'a'}, {"  A", false, 21, 'a'}};
    for (const Case &c : cases) {
        // Clears the previous case, so that each molecule is loaded into PDB[0] again.
        ResetAllGlobals();
        std::vector<const char *> names = adenine;
        if (c.withO2) names.push_back(" O2'");
        ASSERT_EQ(Load(Nucleotide(c.name, names)), 1) << c.name;
        const GroupRecord *g = PDB[0].groups[0];
        EXPECT_EQ(g->atomCount, c.count) << c.name;
        EXPECT_EQ(g->kind, c.kind) << c.name;
        EXPECT_EQ(g->flags, 0x43u) << c.name;
        // O2' is added at the end of the list, and N9 stays in slot 11 with or without it.
        EXPECT_STREQ(PDB[0].atoms[0][11].name, " N9 ");
        EXPECT_STREQ(PDB[0].atoms[0][1].name, " OP1");
    }
    // Older names: O1P and C5M; a thymine reads its methyl as C7.
    ResetAllGlobals();
    std::vector<const char *> thymine = {" P  ", " O1P", " O2P", " O5*", " C5*", " C4*", " O4*",
                                         " C3*", " O3*", " C2*", " C1*", " N1 ", " C2 ", " O2 ",
                                         " N3 ", " C4 ", " O4 ", " C5 ", " C5M", " C6 "};
    ASSERT_EQ(Load(Nucleotide(" DT", thymine)), 1);
    const GroupRecord *g = PDB[0].groups[0];
    // Eleven backbone atoms and nine base atoms, the methyl among them.
    EXPECT_EQ(g->atomCount, 20);
    EXPECT_EQ(g->kind, 't');
    EXPECT_EQ(g->coords()[18][0], 19.0); // the 19th line, C5M, in the C7 slot
    // More than four backbone atoms missing: kept with the others undefined, and said.
    ResetAllGlobals();
    ASSERT_EQ(
        Load(Nucleotide(" DC", {" P  ", " OP1", " OP2", " O5'", " C5'", " C4'", " N1 ", " C2 "})),
        1);
    const GroupRecord *c = PDB[0].groups[0];
    EXPECT_EQ(c->kind, 'c');
    // N1 is the seventh line, hence x = 7, yet it lands in slot 11. The five missing sugar atoms
    // keep their slots empty and the base does not move up.
    EXPECT_EQ(c->coords()[11][0], 7.0) << "N1 where the file puts it";
    // Slot 6 belongs to O4', the first of the five atoms named in the warning below.
    EXPECT_TRUE(IsUndefinedCoord(c->coords()[6]));
    EXPECT_NE(Log().find("Warning: nucleotide  DC    1 of chain 'B' lacks O4', C3', O3', C2', "
                         "C1' of its backbone: it is kept with those atoms undefined"),
              std::string::npos)
        << Log();
}

TEST_F(ResidueTest, IdealAminoAcids) {
    i16 l = testing_util::NewTestLayer();
    // BuildAA2 takes no layer argument. It builds into the layer the reader is set to, so this has
    // to come before the first call.
    gPdbReader.layer = l;
    // None of these eight is a glycine, so each group has a side-chain slot 4 for the check at the
    // end of the loop.
    const char *seq = "MKTAYIAK";
    for (u16 g = 0; g < 8; ++g)
        ASSERT_EQ(BuildAA2(g, seq[g], 'A', g), 0);
    // 'B' is refused with code 99 and leaves no group behind: the count below is still 8.
    EXPECT_EQ(BuildAA2(8, 'B', 'A', 8), 99);
    const LayerRecord &L = PDB[l];
    EXPECT_EQ(L.nbGroups, 8);
    EXPECT_EQ(L.alignLength, 8);
    // Group 0 sits on the reference backbone of the library (built-in when none is loaded).
    EXPECT_NEAR(L.groups[0]->coords()[0][0], 1.458, 1e-9);
    // Starts at 1 because each step checks the link from the C of the previous residue to the N of
    // this one, as well as the bonds inside this one.
    for (u16 g = 1; g < 8; ++g) {
        const f64(*p)[3] = L.groups[g - 1]->coords();
        const f64(*q)[3] = L.groups[g]->coords();
        EXPECT_NEAR(Dist(p[2], q[0]), 1.335, 1e-6);
        EXPECT_NEAR(Dist(q[0], q[1]), 1.449, 1e-6);
        EXPECT_NEAR(Dist(q[1], q[2]), 1.522, 1e-6);
        EXPECT_NEAR(Dist(q[2], q[3]), 1.229, 1e-6);
        EXPECT_NEAR(Angle(p[2], q[0], q[1]), 121.9, 1e-6);
        // BuildAA2 succeeds without a library, but only the backbone gets positions. The
        // side-chain slots exist and stay undefined, which the flag records.
        EXPECT_TRUE(L.groups[g]->flags & kGroupSideIncomplete);
        EXPECT_EQ(L.groups[g]->coords()[4][0], kUndefinedCoord);
    }
    // Groups are counted from 0 and residue numbers from 1, so index 5 shows as 6.
    EXPECT_STREQ(L.groups[5]->resNum, "6   ");
    EXPECT_STREQ(L.groups[0]->name, "MET");
}

TEST_F(ResidueTest, SecondTwoAngleSolution) {
    // A is the vertex of both angles. B and C are seen from it about 100.8 degrees apart, which
    // lies between 111 - 26.5 = 84.5 and 111 + 26.5 = 137.5, so the two angles asked for below can
    // be met together.
    const f64 A[3] = {0, 0, 0}, B[3] = {1, 0, 0}, C[3] = {-0.2, 1, 0.3};
    f64 p[3], q[3];
    AddAtomWithAnglesSol2(p, A, B, C, 1.52, 111.0, 26.5);
    // Failure is reported through the x coordinate and not through a return value, so p must be
    // tested before it is used as a point.
    ASSERT_NE(p[0], kNoAtomSolutionX);
    AddAtomWithAngles(q, A[0], A[1], A[2], B[0], B[1], B[2], C[0], C[1], C[2], 1.52, 111.0, 26.5);
    for (const f64 *s : {p, q}) {
        EXPECT_NEAR(Dist(A, s), 1.52, 1e-9);
        EXPECT_NEAR(Angle(B, A, s), 111.0, 1e-6);
        EXPECT_NEAR(Angle(C, A, s), 26.5, 1e-6);
    }
    EXPECT_GT(Dist(p, q), 0.1); // the two roots differ
    // No direction makes both angles: (999.99, 0, 0).
    AddAtomWithAnglesSol2(p, A, B, C, 1.0, 10.0, 170.0);
    // A direction 10 degrees from B and 170 degrees from C needs B and C to be at least 160
    // degrees apart, and they are only about 100.8 apart.
    EXPECT_EQ(p[0], kNoAtomSolutionX);
}

// A two-rotamer lysine library ('c' class only) in the residue frame.
std::string LysLibrary(const f64 first[5][3], const f64 second[5][3]) {
    char header[64];
    // The three coordinate lines after the header are N, CA and C, with the same values as kN, kCA
    // and kC. A lysine from those constants already lies in the library's frame, so its rotamer
    // coordinates can be expected back unchanged.
    std::snprintf(header, sizeof header, "%6d%22s%3d %d", 13, "", 350, 2);
    std::string t =
        std::string(header) + "\n1.458,0.000,0.000\n0.000,0.000,0.000\n-0.551,0.000,-1.420\n";
    // Both arguments are plain pointers to rows of three, so the compiler does not check their
    // length: each must have five rows, in the order of kLysSide. Every rotamer gets its own
    // heading line, and the order of the arguments is the order in the library.
    for (const f64(*rot)[3] : {first, second}) {
        t += "K   c 50.0\n";
        for (int k = 0; k < 5; ++k) {
            char line[64];
            std::snprintf(line, sizeof line, " %.4f,%.4f,%.4f\n", rot[k][0], rot[k][1], rot[k][2]);
            t += line;
        }
    }
    return t;
}

TEST_F(ResidueTest, SideChainRebuiltWithTheLeastClashingRotamer) {
    // Only CB and CG were observed. Both rotamers fit them; in the first, CD, CE and NZ run
    // into a ligand; the second turns them 120 degrees about CB-CG, away from it.
    const f64 turned[5][3] = {{-0.5, 1.45, 0.1},
                              {-0.2, 2.2, 1.4},
                              {-0.8069, 1.5644, 2.5990},
                              {-0.6039, 2.2620, 3.8805},
                              {-1.2108, 1.6264, 5.0796}};
    // The clashing rotamer is put first, so a loader that simply took the first entry would fail
    // this test.
    std::string lib = testing_util::WriteTemp("rot.aa", LysLibrary(kLysSide, turned));
    ASSERT_EQ(LoadRotoLibFile(lib.c_str()), kRotolibOK);
    std::string text =
        AtomLine("ATOM", 1, " N  ", "LYS", 'A', 1, kN[0], kN[1], kN[2]) +
        AtomLine("ATOM", 2, " CA ", "LYS", 'A', 1, kCA[0], kCA[1], kCA[2]) +
        AtomLine("ATOM", 3, " C  ", "LYS", 'A', 1, kC[0], kC[1], kC[2]) +
        AtomLine("ATOM", 4, " O  ", "LYS", 'A', 1, kO[0], kO[1], kO[2]) +
        AtomLine("ATOM", 5, " CB ", "LYS", 'A', 1, kLysSide[0][0], kLysSide[0][1], kLysSide[0][2]) +
        AtomLine("ATOM", 6, " CG ", "LYS", 'A', 1, kLysSide[1][0], kLysSide[1][1], kLysSide[1][2]) +
        AtomLine("HETATM", 20, " C1 ", "LIG", 'A', 2, -1.236, 6.742, 2.6) +
        AtomLine("HETATM", 21, " C2 ", "LIG", 'A', 2, -1.674, 7.966, 2.6);
    // Ligand atom C1 is 1.0 from NZ of the first rotamer, (-0.9, 5.8, 2.6) against (-1.236, 6.742,
    // 2.6), and about 5.7 from NZ of the second. The ligand comes after the lysine in the text, so
    // the choice has to take in atoms read later than the residue itself.
    ASSERT_EQ(Load(text), 1);
    const f64(*xyz)[3] = PDB[0].groups[0]->coords();
    for (int k = 0; k < 5; ++k)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(xyz[4 + k][c], turned[k][c], 1e-3) << k << "," << c;
    EXPECT_EQ(PDB[0].atoms[0][4].bfactor, 2000) << "an observed atom keeps its B-factor";
    // Slot 8 is NZ, which came from the library. Its B-factor is marked unknown, so placed atoms
    // can be told from observed ones.
    EXPECT_EQ(PDB[0].atoms[0][8].bfactor, kBfactorUnknown);
    EXPECT_NE(Log().find("Reconstructing Sidechain of residue K 1    of chain 'A'"),
              std::string::npos);
}

TEST_F(ResidueTest, EqualScoresKeepTheRotamerClosestToThePresentAtoms) {
    // Two free rotamers; the present CB..CE match the second one.
    f64 other[5][3];
    // Mirrors the side chain in y. Its CB then lies 2.9 from the observed one (y of -1.45 against
    // 1.45), so this rotamer clearly fits the present atoms worse.
    for (int k = 0; k < 5; ++k) {
        other[k][0] = kLysSide[k][0];
        other[k][1] = -kLysSide[k][1];
        other[k][2] = kLysSide[k][2];
    }
    // The matching rotamer is second in the library, so settling a tie by taking the first entry
    // would fail.
    std::string lib = testing_util::WriteTemp("rot2.aa", LysLibrary(other, kLysSide));
    ASSERT_EQ(LoadRotoLibFile(lib.c_str()), kRotolibOK);
    ASSERT_EQ(Load(Lys(1, false)), 1);
    const f64(*xyz)[3] = PDB[0].groups[0]->coords();
    // Slot 8, NZ, is the one atom that was not read. Its y is 5.8 if the second rotamer was used
    // and -5.8 if the first was.
    EXPECT_NEAR(xyz[8][1], kLysSide[4][1], 1e-4);
}

TEST_F(ResidueTest, RotamerFrameFollowsTheResidue) {
    // The same residue turned and moved: the placed side chain follows the same motion.
    std::string lib = testing_util::WriteTemp("rot3.aa", LysLibrary(kLysSide, kLysSide));
    ASSERT_EQ(LoadRotoLibFile(lib.c_str()), kRotolibOK);
    // Two turns and a shift of (12, -4, 30) take the residue out of the library's frame. Rotamer
    // coordinates copied without being fitted to N, CA and C would end up far from the expected
    // places.
    Matrix53 m;
    LoadIndentityMatrix53(m);
    M4RotateZ(m, 0.7);
    M4RotateX(m, -1.1);
    m[4][0] = 12.0;
    m[4][1] = -4.0;
    m[4][2] = 30.0;
    auto moved = [&](const f64 *p) {
        f64 out[3];
        TransformCoord(out, p[0], p[1], p[2], m);
        return std::array<f64, 3>{out[0], out[1], out[2]};
    };
    std::string text;
    const char *names[4] = {" N  ", " CA ", " C  ", " O  "};
    const f64 *pos[4] = {kN, kCA, kC, kO};
    for (int k = 0; k < 4; ++k) {
        auto p = moved(pos[k]);
        text += AtomLine("ATOM", k + 1, names[k], "LYS", 'A', 1, p[0], p[1], p[2]);
    }
    // CB is the only side-chain atom given; CG, CD, CE and NZ have to come from the library.
    auto cb = moved(kLysSide[0]);
    text += AtomLine("ATOM", 5, " CB ", "LYS", 'A', 1, cb[0], cb[1], cb[2]);
    ASSERT_EQ(Load(text), 1);
    const f64(*xyz)[3] = PDB[0].groups[0]->coords();
    // The tolerance below is wider than in the tests above that use the library's own frame. The
    // moved backbone is rounded when it is written as PDB text, and the frame worked out from it
    // passes that error on to the placed atoms.
    for (int k = 0; k < 5; ++k) {
        auto want = moved(kLysSide[k]);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(xyz[4 + k][c], want[c], 2e-3) << k << "," << c;
    }
}

} // namespace
} // namespace ormex
