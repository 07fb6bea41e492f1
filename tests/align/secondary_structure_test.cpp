// Secondary-structure assignment on hand-made chains: helices from torsions built with
// AddAtomC (the strict and inclusive bounds met exactly), ladders from O...N contacts put
// by hand, terminal pseudo-groups, hand assignment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "align/secondary_structure.h"
#include "ss_fixture.h"

namespace ormex::sstest {
namespace {

constexpr Torsions kHelix{-57, -47, 180};
constexpr Torsions kExtended{-120, 130, 180};

std::vector<Torsions> Repeat(const Torsions &t, size_t n) {
    return std::vector<Torsions>(n, t);
}

std::vector<Torsions> Concat(std::initializer_list<std::vector<Torsions>> parts) {
    std::vector<Torsions> out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

using DetectSSTest = SSTest;

TEST_F(DetectSSTest, AnIdealHelixIsHelixBetweenItsEnds) {
    BuildChain(0, Concat({Repeat(kExtended, 3), Repeat(kHelix, 14), Repeat(kExtended, 3)}));
    DetectSS(0);
    const std::string s = Classes(0);
    // Every helical residue is a candidate; the run grows by its i -> i+4 contacts and then
    // loses one residue at each end: the interior is helix, the extended arms are not.
    EXPECT_EQ(s.substr(0, 3), "---") << s;
    EXPECT_EQ(s.substr(5, 10), std::string(10, 'H')) << s;
    EXPECT_EQ(s.substr(18), "--") << s;
}

TEST_F(DetectSSTest, ThreeHelicalResiduesAloneAreCoil) {
    BuildChain(0, Concat({Repeat(kExtended, 4), Repeat(kHelix, 3), Repeat(kExtended, 4)}));
    DetectSS(0);
    EXPECT_EQ(Classes(0), std::string(11, '-'));
}

// The two torsion tests at their exact bounds: the candidate bounds are strict, the
// interior bounds inclusive.
TEST(HelixTorsions, CandidateBoundsAreStrictAndInteriorBoundsInclusive) {
    const struct {
        f64 phi, psi;
        bool candidate, interior;
    } cases[] = {
        {-60, -45, true, true},       {-110, -45, false, true},      {-109.999, -45, true, true},
        {-20, -45, false, true},      {-20.001, -45, true, true},    {-60, -80, false, true},
        {-60, -79.999, true, true},   {-60, 15, false, false},       {-60, 14.999, true, false},
        {-120, -45, false, true},     {-120.001, -45, false, false}, {0, -45, false, true},
        {0.001, -45, false, false},   {-60, -100, false, true},      {-60, -100.001, false, false},
        {-60, -10, true, true},       {-60, -9.999, true, false},    {999.999, -45, false, false},
        {-60, 999.999, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(HelixCandidateTorsions(c.phi, c.psi), c.candidate) << c.phi << ", " << c.psi;
        EXPECT_EQ(HelixInteriorTorsions(c.phi, c.psi), c.interior) << c.phi << ", " << c.psi;
    }
}

// In a chain: residue 4 completes a run of four candidates or not. With phi exactly -110
// (or psi exactly -80) it is no candidate, the run stays three long and goes.
struct CandidateBound {
    const char *what;
    bool isPhi;
    f64 value;
    bool helix;
};

class CandidateBounds : public SSTest, public ::testing::WithParamInterface<CandidateBound> {};

TEST_P(CandidateBounds, ARunOfThreeGoesAndARunOfFourStays) {
    const CandidateBound b = GetParam();
    std::vector<Torsions> t =
        Concat({Repeat(kExtended, 1), Repeat(kHelix, 4), Repeat(kExtended, 5)});
    if (b.isPhi)
        t[4].phi = b.value;
    else
        t[4].psi = b.value;
    BuildChain(0, t);
    ASSERT_TRUE(b.isPhi ? ExactPhi(0, 4, b.value) : ExactPsi(0, 4, b.value)) << b.what;
    ASSERT_EQ(b.isPhi ? Phi(0, 4) : Psi(0, 4), b.value);
    DetectSS(0);
    const std::string s = Classes(0);
    EXPECT_EQ(s.find('H') != std::string::npos, b.helix) << b.what << ": " << s;
}

INSTANTIATE_TEST_SUITE_P(Bounds, CandidateBounds,
                         ::testing::Values(CandidateBound{"phi -110", true, -110.0, false},
                                           CandidateBound{"phi -109.9", true, -109.9, true},
                                           CandidateBound{"psi -80", false, -80.0, false},
                                           CandidateBound{"psi -79.9", false, -79.9, true}),
                         [](const auto &info) { return std::to_string(info.index); });

// Inside a helix the interior check keeps a residue within its bounds and drops it beyond.
// A residue with phi -119.9 is no candidate: the run before it takes it back by its i+4
// contact, and the check keeps it.
struct InteriorBound {
    const char *what;
    bool isPhi;
    f64 value;
    char expected;
};

class InteriorBounds : public SSTest, public ::testing::WithParamInterface<InteriorBound> {};

TEST_P(InteriorBounds, KeptWithinTheInteriorBoundsOnly) {
    const InteriorBound b = GetParam();
    std::vector<Torsions> t =
        Concat({Repeat(kExtended, 2), Repeat(kHelix, 15), Repeat(kExtended, 2)});
    const u16 g = 9;
    if (b.isPhi)
        t[g].phi = b.value;
    else
        t[g].psi = b.value;
    BuildChain(0, t);
    ASSERT_NEAR(b.isPhi ? Phi(0, g) : Psi(0, g), b.value, 1e-9);
    DetectSS(0);
    const std::string s = Classes(0);
    EXPECT_EQ(s[g], b.expected) << b.what << ": " << s;
    EXPECT_EQ(s[g - 2], 'H') << s;
    EXPECT_EQ(s[g + 2], 'H') << s;
}

INSTANTIATE_TEST_SUITE_P(Bounds, InteriorBounds,
                         ::testing::Values(InteriorBound{"phi -119.9", true, -119.9, 'H'},
                                           InteriorBound{"phi -120.1", true, -120.1, '-'},
                                           InteriorBound{"psi -10.1", false, -10.1, 'H'},
                                           InteriorBound{"psi -9.9", false, -9.9, '-'}),
                         [](const auto &info) { return std::to_string(info.index); });

TEST_F(DetectSSTest, AnAntiparallelHairpinIsMarkedOnBothSidesUntilSixApart) {
    BuildLadderLayer(0, 20);
    Contact(0, 2, 15); // the starting pair
    Contact(0, 4, 13); // a + 2, b - 2
    Contact(0, 6, 11); // a + 4, b - 4 (then only 5 apart: the ladder stops)
    DetectSS(0);
    EXPECT_EQ(Classes(0), "--EEEEE----EEEEE----");
}

TEST_F(DetectSSTest, TheOuterPairOfAnAntiparallelStepCountsEitherWay) {
    BuildLadderLayer(0, 20);
    Contact(0, 2, 15);
    Contact(0, 4, 13);
    ContactNO(0, 5, 12); // N(a + 3) ... O(b - 3)
    DetectSS(0);
    EXPECT_EQ(Classes(0), "--EEEE------EEEE----");
}

TEST_F(DetectSSTest, AParallelLadderMarksTheBridgesAndTheirNeighbours) {
    BuildLadderLayer(0, 20);
    Contact(0, 2, 10);
    Contact(0, 4, 12);
    DetectSS(0);
    EXPECT_EQ(Classes(0), "--EEE-----EEE-------");
}

TEST_F(DetectSSTest, AStartingPairFourOrFiveApartStartsNoLadder) {
    for (u16 gap : {4, 5}) {
        BuildLadderLayer(0, 20);
        Contact(0, 3, static_cast<u16>(3 + gap));
        Contact(0, 5, static_cast<u16>(5 + gap));
        DetectSS(0);
        EXPECT_EQ(Classes(0), std::string(20, '-')) << gap;
        DestroyLayer(0);
    }
}

TEST_F(DetectSSTest, TheTerminalPseudoGroupIsNeverAStrandPartner) {
    BuildLadderLayer(0, 19);
    GroupRecord *oxt = AppendGroup(0, 1, 'X', "OXT");
    oxt->flags |= kGroupOXT;
    // The pseudo-group's one slot (its oxygen) sits where a partner's N would be.
    oxt->coords()[0][0] = 190, oxt->coords()[0][1] = 0, oxt->coords()[0][2] = 0;
    Contact(0, 5, 19);
    Contact(0, 7, 17);
    DetectSS(0);
    EXPECT_EQ(Classes(0), std::string(20, '-'));
}

TEST_F(DetectSSTest, ALadderStepOntoAGroupWithoutItsOxygenPairsItsNitrogenOnly) {
    // Residue 11 has three slots (N, CA, C): the antiparallel step pairing 6 with 11 finds
    // O(6)...N(11) and never reads an O of residue 11 (ASan would catch the read).
    NewLayer(0);
    for (u16 i = 0; i < 18; ++i) {
        GroupRecord *g = AppendGroup(0, i == 11 ? 3 : 4, 'V', "VAL");
        const f64 x = 10.0 * i;
        const f64 pos[4][3] = {{x, 0, 0}, {x + 1, 0, 0}, {x + 2, 0, 0}, {x + 2, 5, 0}};
        for (int s = 0; s < g->atomCount; ++s)
            for (int k = 0; k < 3; ++k)
                g->coords()[s][k] = pos[s][k];
    }
    Contact(0, 4, 13); // the starting pair
    Contact(0, 6, 11); // the step a + 2, b - 2
    DetectSS(0);
    EXPECT_EQ(Classes(0), "----EEE----EEE----");
}

TEST_F(DetectSSTest, TheTerminalOxygenIsNoNitrogenOfAParallelLadder) {
    // A parallel ladder whose next bridge would end on the OXT pseudo-group: its one slot
    // holds the terminal oxygen, not an N, so the ladder has no bridge there.
    BuildLadderLayer(0, 11);
    GroupRecord *oxt = AppendGroup(0, 1, 'X', "OXT");
    oxt->flags |= kGroupOXT;
    oxt->coords()[0][0] = 110, oxt->coords()[0][1] = 0, oxt->coords()[0][2] = 0;
    Contact(0, 1, 9);  // the starting pair, 8 apart
    Contact(0, 3, 11); // O(i + 2) at the pseudo-group's atom
    DetectSS(0);
    EXPECT_EQ(Classes(0), std::string(12, '-'));
}

TEST_F(DetectSSTest, AStrayBondFlagOnTheLastGroupReadsNoGroupBeyondIt) {
    // psi of the last group would take the N of a group past the end of the table.
    BuildChain(0, Concat({Repeat(kExtended, 2), Repeat(kHelix, 10)}));
    PDB[0].groups[11]->flags |= kGroupBondedNext; // a stray flag: psi still cannot be formed
    DetectSS(0);
    const std::string s = Classes(0);
    EXPECT_EQ(s.back(), '-') << s;
    EXPECT_NE(s.find("HHHH"), std::string::npos) << s;
}

TEST_F(DetectSSTest, NothingButBitsOfTheSecondaryStructureChange) {
    BuildChain(0, Concat({Repeat(kExtended, 2), Repeat(kHelix, 8)}));
    for (u32 i = 0; i < PDB[0].nbGroups; ++i) {
        PDB[0].groups[i]->flags |= kGroupSSThird | kGroupSelected | kGroupStrand;
        PDB[0].groups[i]->loadedSS = 0x800;
    }
    DetectSS(0);
    for (u32 i = 0; i < PDB[0].nbGroups; ++i) {
        const GroupRecord *g = PDB[0].groups[i];
        EXPECT_FALSE(g->flags & kGroupSSThird);
        EXPECT_TRUE(g->flags & kGroupSelected);
        EXPECT_EQ(g->loadedSS, 0x800) << "the prediction is never touched";
    }
}

TEST_F(DetectSSTest, EmptyAndMissingLayersAreLeftAlone) {
    DetectSS(-1);
    DetectSS(200);
    DetectSS(5);
    NewLayer(0);
    DetectSS(0);
    EXPECT_EQ(PDB[0].nbGroups, 0);
}

TEST_F(DetectSSTest, HandAssignmentActsOnSelectedAminoAcidsOnly) {
    BuildLadderLayer(0, 4);
    GroupRecord *het = AppendGroup(0, 1, kKindHetero, "HEM");
    for (u32 i = 0; i < PDB[0].nbGroups; ++i)
        PDB[0].groups[i]->flags |= kGroupSelected;
    PDB[0].groups[1]->flags &= ~static_cast<u32>(kGroupSelected);
    PDB[0].groups[1]->flags |= kGroupStrand;
    const struct {
        u16 kind;
        u32 bit;
    } cases[] = {{0, kGroupHelix}, {1, kGroupStrand}, {2, 0}, {7, 0}};
    for (const auto &c : cases) {
        PDB[0].groups[0]->flags |= kGroupSSThird;
        DoAssignType(0, c.kind);
        EXPECT_EQ(PDB[0].groups[0]->flags & kGroupSSMask, c.bit) << c.kind;
        EXPECT_EQ(PDB[0].groups[2]->flags & kGroupSSMask, c.bit) << c.kind;
        EXPECT_EQ(PDB[0].groups[1]->flags & kGroupSSMask, static_cast<u32>(kGroupStrand))
            << "not selected";
        EXPECT_EQ(het->flags & kGroupSSMask, 0u) << "not an amino acid";
    }
}

} // namespace
} // namespace ormex::sstest
