// Reading structure files, checked against faults found on real entries and by fuzzing:
// the one rule for undefined atoms, over-long lines, each atom line parsed once, the bond
// cap of a group, bonds to hydrogens, a load log that stays small, and side chains
// completed around the atoms that were observed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "core/fileutil.h"
#include "model/geometry.h"
#include "model/pdb_in.h"
#include "model/pdb_reader.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "pdb_load_fixture.h"
#include "settings/settings.h"

namespace ormex {
namespace {

using testing_util::AtomLine;

class PdbReadingRulesTest : public testing_util::LoadTest {
  protected:
    void TearDown() override {
        FreeRotoLib();
        LoadTest::TearDown();
    }
    static std::string Fixture(const std::string &name) {
        std::ifstream in(std::string(ORMEX_FIXTURES) + "/pdb/cases/" + name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The text with its HETATM records turned into records of the given word.
    static std::string HeteroLinesAs(std::string text, const char *record) {
        for (std::size_t at = text.find("HETATM"); at != std::string::npos;
             at = text.find("HETATM", at + 6))
            text.replace(at, 6, record);
        return text;
    }
    static std::size_t Count(const std::string &text, const std::string &part) {
        std::size_t n = 0;
        for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1))
            ++n;
        return n;
    }
};

f64 Dist(const f64 *a, const f64 *b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

std::string Conect(int a, int b) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "CONECT%5d%5d\n", a, b);
    return buf;
}

// ---------------------------------------------------------------- undefined atoms

TEST(UndefinedRule, NotANumberAndMagnitudesAbove9e80AreUndefined) {
    const f64 nan = std::numeric_limits<f64>::quiet_NaN();
    const f64 inf = std::numeric_limits<f64>::infinity();
    struct Case {
        f64 x, y, z;
        bool undefined;
    } cases[] = {
        {0, 0, 0, false},      {9e80, -9e80, 1, false}, {kUndefinedCoord, 0, 0, true},
        {0, -9.1e80, 0, true}, {0, 0, nan, true},       {inf, 0, 0, true},
        {-inf, 0, 0, true},    {1e30, 1e-30, 0, false},
    };
    for (const Case &c : cases) {
        const f64 p[3] = {c.x, c.y, c.z};
        EXPECT_EQ(IsUndefinedCoord(p), c.undefined) << c.x << " " << c.y << " " << c.z;
    }
}

// Consecutive residues whose linking atoms are unknown are not linked: two unknown
// positions are not "0 A apart".
TEST_F(PdbReadingRulesTest, ResiduesWithUnknownLinkingAtomsAreNotLinked) {
    using testing_util::AddTestGroup;
    const f64 u = kUndefinedCoord;
    const i16 l = testing_util::NewTestLayer();
    AddTestGroup(l, "ALA", 'A', 0x1, 'A',
                 {{" N  ", 0, 0, 0, 0, 7},
                  {" CA ", 1.46, 0, 0, 0, 6},
                  {" C  ", u, u, u, 0, 6},
                  {" O  ", u, u, u, 0, 8}});
    AddTestGroup(l, "ALA", 'A', 0x1, 'A',
                 {{" N  ", u, u, u, 0, 7},
                  {" CA ", 11.46, 0, 0, 0, 6},
                  {" C  ", 12, 1.4, 0, 0, 6},
                  {" O  ", 11.4, 2.5, 0, 0, 8}});
    // Two nucleotides: O3' of the first and P of the second unknown.
    auto nucleotide = [&](f64 x0, bool knownO3, bool knownP) {
        const u16 g =
            AddTestGroup(l, " DA", 'a', 0x43, 'B',
                         {{" P  ", knownP ? x0 : u, knownP ? 0 : u, knownP ? 0 : u, 0, 15},
                          {" OP1", x0, 1, 0, 0, 8},
                          {" OP2", x0, -1, 0, 0, 8},
                          {" O5'", x0 + 1, 0, 0, 0, 8},
                          {" C5'", x0 + 2, 0, 0, 0, 6},
                          {" C4'", x0 + 3, 0, 0, 0, 6},
                          {" O4'", x0 + 3, 1, 0, 0, 8},
                          {" C3'", x0 + 4, 0, 0, 0, 6},
                          {" O3'", knownO3 ? x0 + 5 : u, knownO3 ? 0 : u, knownO3 ? 0 : u, 0, 8}});
        return g;
    };
    nucleotide(20.0, false, true);
    nucleotide(40.0, true, false);
    ConnectAA_and_NT(l, 0);
    const LayerRecord &L = PDB[l];
    for (u32 g = 0; g < L.nbGroups; ++g)
        EXPECT_EQ(L.groups[g]->flags & (kGroupBondedPrev | kGroupBondedNext), 0u) << "group " << g;
}

// A CONECT between two ligands whose atoms are unknown bonds nothing (no distance can be
// checked) and counts as a request that could not be made.
TEST_F(PdbReadingRulesTest, ConectBetweenUnknownAtomsMakesNoBond) {
    std::string text = AtomLine("HETATM", 1, " C1 ", "LIG", 'A', 1, 9999.999, 9999.999, 9999.999) +
                       AtomLine("HETATM", 2, " C1 ", "OTH", 'A', 2, 9999.999, 9999.999, 9999.999) +
                       AtomLine("HETATM", 3, "ZN  ", " ZN", 'A', 3, 5.0, 5.0, 5.0) + Conect(1, 2) +
                       Conect(2, 1);
    ASSERT_EQ(Load(text), 1);
    const LayerRecord &L = PDB[0];
    ASSERT_EQ(L.nbGroups, 3);
    EXPECT_EQ(L.groups[0]->bondCount, 0);
    EXPECT_EQ(L.groups[1]->bondCount, 0);
    EXPECT_TRUE(Shown("Number of connection(s) ignored"));
}

// A modified amino acid whose N and C are unknown is not linked to neighbours whose C and
// N are unknown too.
TEST_F(PdbReadingRulesTest, ModifiedResidueWithUnknownAtomsIsNotLinked) {
    using testing_util::AddTestGroup;
    const f64 u = kUndefinedCoord;
    const i16 l = testing_util::NewTestLayer();
    AddTestGroup(l, "GLY", 'G', 0x1, 'A',
                 {{" N  ", 0, 0, 0, 0, 7},
                  {" CA ", 1.46, 0, 0, 0, 6},
                  {" C  ", u, u, u, 0, 6},
                  {" O  ", 1, 2, 0, 0, 8}});
    AddTestGroup(l, "MSE", kKindHetero, 0x43, 'A',
                 {{" N  ", u, u, u, 0, 7},
                  {" CA ", 11, 0, 0, 0, 6},
                  {" C  ", u, u, u, 0, 6},
                  {" O  ", 12, 1, 0, 0, 8},
                  {" CB ", 11, -1.5, 0, 0, 6}});
    AddTestGroup(l, "GLY", 'G', 0x1, 'A',
                 {{" N  ", u, u, u, 0, 7},
                  {" CA ", 21.46, 0, 0, 0, 6},
                  {" C  ", 22, 1.4, 0, 0, 6},
                  {" O  ", 21, 2, 0, 0, 8}});
    ConnectTreatedAsHETATM(l);
    const LayerRecord &L = PDB[l];
    EXPECT_EQ(L.groups[1]->kind, kKindHetero);
    for (u32 g = 0; g < L.nbGroups; ++g)
        EXPECT_EQ(L.groups[g]->flags & (kGroupBondedPrev | kGroupBondedNext), 0u) << "group " << g;
}

// ---------------------------------------------------------------- over-long lines

// The rest of a line longer than the line buffer is dropped: it never becomes a record of
// its own (here a HETATM record hidden at column 1025 of a REMARK line).
TEST_F(PdbReadingRulesTest, TheRestOfAnOverLongLineIsDropped) {
    const std::string text = Fixture("long_remark.pdb");
    ASSERT_GT(text.find('\n'), 1100u);
    ASSERT_EQ(Load(text), 1);
    const LayerRecord &L = PDB[0];
    ASSERT_EQ(L.nbGroups, 1);
    EXPECT_STREQ(L.groups[0]->name, "GLY");
    EXPECT_NE(Log().find("longer than 1023 characters"), std::string::npos) << Log();
}

// ---------------------------------------------------------------- each line parsed once

TEST_F(PdbReadingRulesTest, TheFirstAtomOfAResidueIsLoggedOnce) {
    std::string text;
    for (int n = 1; n <= 3; ++n) {
        const f64 x = 3.8 * n;
        text +=
            AtomLine("ATOM", 4 * n - 3, " N  ", "GLY", 'A', n, x, 0, 0, 1.0, n == 1 ? 20.0 : 0.0) +
            AtomLine("ATOM", 4 * n - 2, " CA ", "GLY", 'A', n, x + 1.46, 0, 0) +
            AtomLine("ATOM", 4 * n - 1, " C  ", "GLY", 'A', n, x + 2.0, 1.4, 0) +
            AtomLine("ATOM", 4 * n, " O  ", "GLY", 'A', n, x + 1.4, 2.45, 0);
    }
    ASSERT_EQ(Load(text), 1);
    EXPECT_EQ(PDB[0].nbGroups, 3);
    EXPECT_EQ(Count(Log(), "Unrealistic B-factor"), 2u) << Log();
}

// ---------------------------------------------------------------- bond cap of a group

// One ligand atom CONECTed to a crowded group bonds to every atom of it within the cutoff;
// a group cannot hold more than 65535 bonds. The bonds past the cap are left out with a
// log line and the rest of the file loads.
TEST_F(PdbReadingRulesTest, BondsBeyondTheCapOfAGroupAreLeftOutAndTheFileLoads) {
    std::string text;
    int serial = 0;
    auto cloud = [&](const char *res, int resNum, int n, const char *name) {
        for (int i = 0; i < n; ++i) {
            ++serial;
            const f64 x = 0.12 * (i % 8), y = 0.12 * ((i / 8) % 8), z = 0.12 * (i / 64);
            text += AtomLine("HETATM", serial, name, res, 'A', resNum, x, y, z);
        }
    };
    cloud("AAA", 1, 250, " C  ");
    cloud("BBB", 2, 300, " H  "); // hydrogens: not bonded to each other by distance
    text += AtomLine("ATOM", 551, " N  ", "GLY", 'B', 1, 30, 0, 0) +
            AtomLine("ATOM", 552, " CA ", "GLY", 'B', 1, 31.46, 0, 0) +
            AtomLine("ATOM", 553, " C  ", "GLY", 'B', 1, 32, 1.4, 0) +
            AtomLine("ATOM", 554, " O  ", "GLY", 'B', 1, 31.4, 2.45, 0);
    for (int a = 1; a <= 250; ++a)
        text += Conect(a, 251);
    ASSERT_EQ(Load(text), 1);
    EXPECT_FALSE(Shown("out of memory"));
    const LayerRecord &L = PDB[0];
    ASSERT_EQ(L.nbGroups, 3);
    EXPECT_EQ(L.groups[0]->bondCount, 65535);
    EXPECT_STREQ(L.groups[2]->name, "GLY");
    EXPECT_EQ(Count(Log(), "more than 65535 bonds"), 1u) << Log().substr(0, 2000);
}

// ---------------------------------------------------------------- bonds to hydrogens

// Bonds by distance: a pair with a hydrogen is bonded up to 1.5625 A (an S-H bond is
// 1.33 A), and two hydrogens are never bonded (those of a water are 1.51 A apart).
TEST_F(PdbReadingRulesTest, HydrogensBondUpTo1_5625AAndNeverToEachOther) {
    gLoadProtPrefs.skipWaters = 0;
    ASSERT_EQ(Load(Fixture("hetero_sh.pdb")), 1);
    const LayerRecord &L = PDB[0];
    ASSERT_EQ(L.nbGroups, 2);
    auto bonded = [&](u32 g, const char *a, const char *b) {
        const GroupRecord *G = L.groups[g];
        for (u32 k = 0; k < G->bondCount; ++k) {
            const std::string x = L.atoms[g][G->bonds[k].atom].name,
                              y = L.atoms[g][G->bonds[k].partnerAtom].name;
            if ((x == a && y == b) || (x == b && y == a)) return true;
        }
        return false;
    };
    EXPECT_TRUE(bonded(0, " C1 ", " S1 "));
    EXPECT_TRUE(bonded(0, " S1 ", " HS ")) << "S-H at 1.33 A";
    for (const char *h : {" H1 ", " H2 ", " H3 "})
        EXPECT_TRUE(bonded(0, " C1 ", h)) << h;
    EXPECT_EQ(L.groups[0]->bondCount, 5);
    EXPECT_TRUE(bonded(1, " O  ", " H1 "));
    EXPECT_TRUE(bonded(1, " O  ", " H2 "));
    EXPECT_EQ(L.groups[1]->bondCount, 2) << "no H-H bond in the water";
}

// ---------------------------------------------------------------- a load log that stays small

// A file of thousands of unusable residues: the first few hundred of one kind of line are
// written, the rest are counted at the end.
TEST_F(PdbReadingRulesTest, RepeatedLogLinesAreCountedAfterAFewHundred) {
    std::string text;
    for (int n = 1; n <= 2000; ++n)
        text += AtomLine("ATOM", n, " CA ", "ALA", 'A', n % 9999, 3.8 * (n % 50), 0, 0);
    text += AtomLine("ATOM", 2001, " N  ", "GLY", 'B', 1, 0, 30, 0) +
            AtomLine("ATOM", 2002, " CA ", "GLY", 'B', 1, 1.46, 30, 0) +
            AtomLine("ATOM", 2003, " C  ", "GLY", 'B', 1, 2, 31.4, 0) +
            AtomLine("ATOM", 2004, " O  ", "GLY", 'B', 1, 1.4, 32.45, 0);
    ASSERT_EQ(Load(text), 1);
    const std::string log = Log();
    const std::size_t discarded = Count(log, "Warning: residue ALA");
    EXPECT_GE(discarded, 100u);
    EXPECT_LE(discarded, 500u);
    EXPECT_NE(log.find(std::to_string(2000 - discarded) + " more lines"), std::string::npos)
        << log.substr(log.size() - 500);
    EXPECT_LT(log.size(), 200000u);
}

// ---------------------------------------------------------------- what is read

// A named pipe or a device is refused at once; a gzip file that expands past the limit is
// stopped there, leaving no layer and no expanded file.
TEST_F(PdbReadingRulesTest, OnlyRegularFilesAreReadAndExpansionsStopAtTheirLimit) {
    const std::string fifo = testing_util::WriteTemp("pipe.pdb", "");
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &path : {fifo, std::string("/dev/zero")}) {
        EXPECT_EQ(LoadPdbLayers(path.c_str(), log_, 0), 0) << path;
        EXPECT_TRUE(Shown(path + " is not a regular file")) << path;
    }
    std::remove(fifo.c_str());
    gMaxExpandedFileMB = 1;
    const std::string bomb = std::string(ORMEX_FIXTURES) + "/pdb/cases/bomb.pdb.gz";
    EXPECT_EQ(LoadPdbLayers(bomb.c_str(), log_, 0), 0);
    EXPECT_TRUE(Shown("expands to more than 1 MB"));
    EXPECT_EQ(nbLayer, -1);
    for (const auto &e : std::filesystem::directory_iterator(FolderPath(gTempParID)))
        EXPECT_NE(e.path().filename().string().rfind("load", 0), 0u)
            << "expanded file left: " << e.path();
    // With the limit of the factory settings it opens.
    gMaxExpandedFileMB = 512;
    EXPECT_EQ(LoadPdbLayers(bomb.c_str(), log_, 0), 1);
}

// ---------------------------------------------------------------- side chains completed

// A lysine of a real entry with only NZ missing: the observed CB, CG, CD and CE stay where
// they were, with their B-factors; NZ is placed at a bond's length from CE; the hydrogens
// of CE stay on CE.
TEST_F(PdbReadingRulesTest, OnlyTheMissingAtomOfASideChainIsPlaced) {
    const std::string library = std::string(ORMEX_BIN_DIR) + "/_stuff_/Rotolib.aa";
    ASSERT_EQ(LoadRotoLibFile(library.c_str()), kRotolibOK);
    const std::string text = Fixture("lysine_missing_nz.pdb");
    ASSERT_EQ(Load(text), 1);
    const LayerRecord &L = PDB[0];
    ASSERT_EQ(L.nbGroups, 3);
    const GroupRecord *K = L.groups[1];
    ASSERT_EQ(K->kind, 'K');
    const f64(*xyz)[3] = K->coords();
    const f64 observed[4][3] = {{26.204, 37.528, 14.394},
                                {25.887, 39.008, 14.530},
                                {24.458, 39.260, 15.008},
                                {23.841, 40.553, 14.509}};
    const u16 bfactor[4] = {445, 1419, 2102, 2890};
    for (int k = 0; k < 4; ++k) {
        for (int c = 0; c < 3; ++c)
            EXPECT_DOUBLE_EQ(xyz[4 + k][c], observed[k][c]) << "slot " << 4 + k;
        EXPECT_EQ(L.atoms[1][4 + k].bfactor, bfactor[k]) << "slot " << 4 + k;
    }
    ASSERT_FALSE(IsUndefinedCoord(xyz[8]));
    EXPECT_NEAR(Dist(xyz[7], xyz[8]), 1.49, 0.05);
    const f64 angle = CalcAngle(xyz[6][0], xyz[6][1], xyz[6][2], xyz[7][0], xyz[7][1], xyz[7][2],
                                xyz[8][0], xyz[8][1], xyz[8][2]);
    EXPECT_NEAR(angle, 111.0, 5.0);
    EXPECT_EQ(L.atoms[1][8].bfactor, kBfactorUnknown);
    ASSERT_EQ(L.nbHydrogens, 2);
    for (u32 h = 0; h < L.nbHydrogens; ++h) {
        EXPECT_EQ(L.hydrogens[h].group, 1);
        EXPECT_EQ(L.hydrogens[h].parentAtom, 7) << "attached to CE";
        const f64 p[3] = {L.hydrogens[h].x, L.hydrogens[h].y, L.hydrogens[h].z};
        EXPECT_NEAR(Dist(p, xyz[7]), 1.09, 0.01);
    }
}

// A selenomethionine of a real entry whose side chain was left out, given as HETATM or as
// ATOM: it is linked as an amino acid like a complete one (not left a hetero group) and its
// CB, CG, SE and CE are placed from the methionine rotamers, bonded along the chain.
TEST_F(PdbReadingRulesTest, SelenomethionineWithOnlyItsBackboneGetsItsSideChain) {
    const std::string library = std::string(ORMEX_BIN_DIR) + "/_stuff_/Rotolib.aa";
    ASSERT_EQ(LoadRotoLibFile(library.c_str()), kRotolibOK);
    for (const char *record : {"HETATM", "ATOM  "}) {
        SCOPED_TRACE(record);
        const std::string text =
            HeteroLinesAs(Fixture("selenomethionine_backbone_only.pdb"), record);
        ASSERT_EQ(Load(text), 1);
        const LayerRecord &L = PDB[nbLayer]; // the layer this turn of the loop added
        ASSERT_EQ(L.nbGroups, 3);
        const GroupRecord *M = L.groups[1];
        EXPECT_STREQ(M->name, "MSE");
        EXPECT_EQ(M->kind, kKindUnknownAA);
        EXPECT_TRUE(M->flags & kGroupBondedPrev);
        EXPECT_TRUE(M->flags & kGroupBondedNext);
        EXPECT_TRUE(M->flags & kGroupSideIncomplete);
        EXPECT_EQ(M->sideColor, PinkColorIndex());
        const f64(*xyz)[3] = M->coords();
        auto slotOf = [&](const char *name) {
            for (u16 s = 0; s < M->atomCount; ++s)
                if (std::strncmp(L.atoms[1][s].name, name, 4) == 0) return static_cast<int>(s);
            return -1;
        };
        // The backbone the file gives stays where it was.
        const f64 ca[3] = {-9.229, 18.533, 26.875};
        for (int c = 0; c < 3; ++c)
            EXPECT_DOUBLE_EQ(xyz[1][c], ca[c]);
        const int cb = slotOf(" CB "), cg = slotOf(" CG "), se = slotOf("SE  "),
                  ce = slotOf(" CE ");
        ASSERT_TRUE(cb >= 4 && cg >= 4 && se >= 4 && ce >= 4);
        for (int s : {cb, cg, se, ce}) {
            ASSERT_FALSE(IsUndefinedCoord(xyz[s])) << L.atoms[1][s].name;
            EXPECT_EQ(L.atoms[1][s].bfactor, kBfactorUnknown);
            EXPECT_EQ(L.atoms[1][s].occupancy, 100);
        }
        EXPECT_EQ(M->atomCount, 9);
        EXPECT_STREQ(L.atoms[1][M->atomCount - 1].name, " H  ") << "the amide H stays last";
        EXPECT_EQ(L.atoms[1][se].element, 34);
        EXPECT_EQ(L.atoms[1][cb].element, 6);
        // CB is fixed by the backbone: it lands where the entry has it.
        const f64 entryCB[3] = {-8.260, 19.346, 26.007};
        EXPECT_LT(Dist(xyz[cb], entryCB), 0.3);
        EXPECT_NEAR(Dist(xyz[1], xyz[cb]), 1.53, 0.05);
        EXPECT_NEAR(Dist(xyz[cb], xyz[cg]), 1.52, 0.05);
        EXPECT_GT(Dist(xyz[cg], xyz[se]), 1.7);
        EXPECT_LT(Dist(xyz[cg], xyz[se]), 2.0);
        EXPECT_GT(Dist(xyz[se], xyz[ce]), 1.7);
        EXPECT_LT(Dist(xyz[se], xyz[ce]), 2.0);
        std::set<std::pair<int, int>> bonds;
        for (u32 i = 0; i < M->bondCount; ++i)
            if (M->bonds[i].partnerGroup == 1)
                bonds.insert({std::min(M->bonds[i].atom, M->bonds[i].partnerAtom),
                              std::max(M->bonds[i].atom, M->bonds[i].partnerAtom)});
        for (auto [a, b] : {std::pair<int, int>{1, cb}, {cb, cg}, {cg, se}, {se, ce}})
            EXPECT_TRUE(bonds.count({std::min(a, b), std::max(a, b)})) << a << "-" << b;
        EXPECT_NE(Log().find("Reconstructing Sidechain of residue X 42   of chain 'A'"),
                  std::string::npos);
    }
}

// An acetyl cap (ACE 401 of entry 1pyo chain E, before LEU 402) is observed data: it is
// kept as a hetero group with every atom the file gives (gemmi reads the fixture as five
// residues, the cap's C, O and CH3 first), bonded by distance as the file has no CONECT
// record, and the chain after it starts as it did without it (the cap is not linked to the
// leucine). Files of simulation programs write the cap on ATOM records: kept all the same.
TEST_F(PdbReadingRulesTest, AnAcetylCapIsKeptAsAHeteroGroup) {
    for (const char *record : {"HETATM", "ATOM  "}) {
        SCOPED_TRACE(record);
        const std::string text = HeteroLinesAs(Fixture("acetyl_cap.pdb"), record);
        ASSERT_EQ(Load(text), 1);
        const LayerRecord &L = PDB[nbLayer];
        ASSERT_EQ(L.nbGroups, 5);
        const GroupRecord *A = L.groups[0];
        EXPECT_STREQ(A->name, "ACE");
        EXPECT_EQ(A->kind, kKindHetero);
        ASSERT_EQ(A->atomCount, 3);
        // The cap's lines as the file gives them (columns 13-16, 31-54 and 61-66).
        std::istringstream lines(text);
        u16 slot = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.size() < 66 || line.compare(17, 3, "ACE") != 0) continue;
            ASSERT_LT(slot, 3);
            EXPECT_EQ(std::string(L.atoms[0][slot].name), line.substr(12, 4));
            for (int c = 0; c < 3; ++c)
                EXPECT_DOUBLE_EQ(A->coords()[slot][c], std::stod(line.substr(30 + 8 * c, 8)));
            EXPECT_EQ(L.atoms[0][slot].bfactor, std::lround(std::stod(line.substr(60, 6)) * 100));
            EXPECT_EQ(L.atoms[0][slot].element, 6 + (line[13] == 'O' ? 2 : 0));
            ++slot;
        }
        EXPECT_EQ(slot, 3);
        std::set<std::pair<int, int>> bonds;
        for (u32 i = 0; i < A->bondCount; ++i) {
            ASSERT_EQ(A->bonds[i].partnerGroup, 0);
            bonds.insert({std::min(A->bonds[i].atom, A->bonds[i].partnerAtom),
                          std::max(A->bonds[i].atom, A->bonds[i].partnerAtom)});
        }
        EXPECT_EQ(bonds, (std::set<std::pair<int, int>>{{0, 1}, {0, 2}})); // C=O, C-CH3
        const GroupRecord *leu = L.groups[1];
        EXPECT_EQ(leu->kind, 'L');
        EXPECT_FALSE(leu->flags & kGroupBondedPrev);
        EXPECT_TRUE(leu->flags & kGroupBondedNext);
    }
    EXPECT_EQ(Count(Log(), "bonds for ACE 401  of chain 'E' were generated"), 2u);
}

// A complete selenomethionine keeps every atom the file gives, where the file puts it, and
// is not marked for rebuilding.
TEST_F(PdbReadingRulesTest, CompleteSelenomethionineKeepsItsObservedAtoms) {
    const std::string library = std::string(ORMEX_BIN_DIR) + "/_stuff_/Rotolib.aa";
    ASSERT_EQ(LoadRotoLibFile(library.c_str()), kRotolibOK);
    ASSERT_EQ(Load(Fixture("selenomethionine.pdb")), 1);
    const LayerRecord &L = PDB[0];
    ASSERT_EQ(L.nbGroups, 3);
    const GroupRecord *M = L.groups[1];
    EXPECT_EQ(M->kind, kKindUnknownAA);
    EXPECT_FALSE(M->flags & kGroupSideIncomplete);
    ASSERT_EQ(M->atomCount, 9); // the eight atoms of the file and the amide hydrogen
    const struct {
        const char *name;
        f64 x, y, z;
        u16 bfactor;
    } kFile[] = {{" N  ", -8.772, 17.171, 27.049, 1073},  {" CA ", -9.229, 18.533, 26.875, 1122},
                 {" C  ", -10.611, 18.582, 26.233, 1074}, {" O  ", -11.212, 19.623, 26.220, 1178},
                 {" CB ", -8.260, 19.346, 26.007, 1203},  {" CG ", -6.994, 19.719, 26.713, 1387},
                 {"SE  ", -7.291, 20.722, 28.417, 2256},  {" CE ", -8.423, 22.147, 27.705, 1992}};
    for (u16 s = 0; s < 8; ++s) {
        EXPECT_STREQ(L.atoms[1][s].name, kFile[s].name);
        EXPECT_DOUBLE_EQ(M->coords()[s][0], kFile[s].x);
        EXPECT_DOUBLE_EQ(M->coords()[s][1], kFile[s].y);
        EXPECT_DOUBLE_EQ(M->coords()[s][2], kFile[s].z);
        EXPECT_EQ(L.atoms[1][s].bfactor, kFile[s].bfactor) << kFile[s].name;
    }
    EXPECT_STREQ(L.atoms[1][8].name, " H  ");
    EXPECT_EQ(Log().find("Reconstructing Sidechain"), std::string::npos);
}

} // namespace
} // namespace ormex
