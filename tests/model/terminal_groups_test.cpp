// Terminal pseudo-groups: where they go, what they carry, idempotence, columns, geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "model/geometry.h"
#include "model/terminal_groups.h"
#include "pdb_test_util.h"

namespace ormex {
namespace {

using testing_util::AddTestGroup;
using testing_util::AtomSpec;
using testing_util::NewTestLayer;

// Each test builds small layers by hand in the global PDB table, runs DoAddOXT and DoAddNH3 on
// them and checks the groups, columns, bonds and coordinates that result. The layers live in
// global state, so it is reset before and after each test, and nothing carries over to the next
// one. A residue lacking kGroupBondedPrev or kGroupBondedNext counts as a chain start or end,
// which is how the tests choose where pseudo-groups appear.
class TerminalGroupsTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetAllGlobals(); }
    void TearDown() override { ResetAllGlobals(); }
    // An amino acid with N, CA, C, O at a trans-like backbone, offset along x.
    static u16 Residue(i16 l, const char *name, u8 kind, u32 flags, f64 x, u16 column) {
        // Slot order matters: the tests read N as 0, C as 2 and O as 3, and bonds name their
        // partner atom by the same numbers.
        const u16 g = AddTestGroup(l, name, kind, flags, 'A',
                                   {{" N  ", x + 1.458, 0, 0, 1, 7},
                                    {" CA ", x, 0, 0, 0, 6},
                                    {" C  ", x - 0.551, 0, -1.42, 0, 6},
                                    {" O  ", x + 0.203, -0.06, -2.394, 2, 8}});
        PDB[l].groups[g]->alignColumn = column;
        return g;
    }
    static f64 Dist(const f64 *a, const f64 *b) {
        return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                         (a[2] - b[2]) * (a[2] - b[2]));
    }
};

TEST_F(TerminalGroupsTest, IsolatedResidueEndsBetweenItsTwoPseudoGroups) {
    const i16 l = NewTestLayer();
    Residue(l, "ALA", 'A', 0x1, 0, 0);
    // The length is the last used column plus one: column 0 gives 1 here, and columns 3 and 4 give
    // 5 in the two-layer test.
    PDB[l].alignLength = 1;
    ASSERT_EQ(DoAddOXT(l), 0u);
    ASSERT_EQ(DoAddNH3(l), 0u);
    const LayerRecord &L = PDB[l];
    ASSERT_EQ(L.nbGroups, 3);
    EXPECT_TRUE(L.groups[0]->flags & kGroupHHT);
    EXPECT_STREQ(L.groups[0]->name, "HHT");
    EXPECT_TRUE(L.groups[1]->flags & (kGroupOwnsHHT | kGroupOwnsOXT));
    EXPECT_TRUE(L.groups[2]->flags & kGroupOXT);
    // Columns: HHT at the residue's column - 1 after the residue moved up by one.
    EXPECT_EQ(L.groups[1]->alignColumn, 1);
    EXPECT_EQ(L.groups[0]->alignColumn, 0);
    // OXT follows the residue by one column, so the residue's move from 0 to 1 puts it at 2.
    EXPECT_EQ(L.groups[2]->alignColumn, 2);
    // Charges and types of both tables.
    EXPECT_FLOAT_EQ(L.atoms[0][0].charge, 0.248f);
    EXPECT_EQ(L.atoms[0][1].atomType, 18);
    EXPECT_FLOAT_EQ(L.atoms[1][0].charge, -0.744f);
    EXPECT_EQ(L.atoms[1][1].atomType, 12);
    EXPECT_EQ(L.atoms[1][2].atomType, 11);
    EXPECT_FLOAT_EQ(L.atoms[2][0].charge, -0.36f);
    EXPECT_STREQ(L.atoms[2][0].name, " O  ");
    // Bonds to the residue, with the residue's index.
    EXPECT_EQ(L.groups[0]->bonds[1].partnerGroup, 1);
    // OXT was added while the residue was still group 0; inserting HHT in front made it group 1,
    // so the stored partner index had to be renumbered.
    EXPECT_EQ(L.groups[2]->bonds[0].partnerGroup, 1);
    EXPECT_EQ(L.groups[2]->bonds[0].partnerAtom, 2);
    // Geometry: H 1.0 Å from N, O 1.229 Å from C at 120.4 degrees to O.
    const f64(*r)[3] = L.groups[1]->coords();
    EXPECT_NEAR(Dist(L.groups[0]->coords()[0], r[0]), 1.0, 1e-9);
    EXPECT_NEAR(Dist(L.groups[0]->coords()[1], r[0]), 1.0, 1e-9);
    const f64 *o = L.groups[2]->coords()[0];
    EXPECT_NEAR(Dist(o, r[2]), 1.229, 1e-9);
    // The middle point, C, is the vertex of the angle.
    EXPECT_NEAR(CalcAngle(o[0], o[1], o[2], r[2][0], r[2][1], r[2][2], r[3][0], r[3][1], r[3][2]),
                120.4, 1e-6);
    EXPECT_TRUE(L.flags & kLayerRecomputeH);
    EXPECT_TRUE(L.flags & kLayerRebuildTopology);
}

TEST_F(TerminalGroupsTest, CallingTwiceAddsNothingAndLeavesTheLayerAlone) {
    const i16 l = NewTestLayer();
    Residue(l, "ALA", 'A', 0x1, 0, 65535);
    DoAddOXT(l);
    DoAddNH3(l);
    // With both flags cleared, a second pass that changed the layer would show up by setting them
    // again.
    PDB[l].flags &= ~static_cast<u32>(kLayerRecomputeH | kLayerRebuildTopology);
    DoAddOXT(l);
    DoAddNH3(l);
    EXPECT_EQ(PDB[l].nbGroups, 3);
    EXPECT_FALSE(PDB[l].flags & (kLayerRecomputeH | kLayerRebuildTopology));
    // A residue without column gives its pseudo-groups none.
    EXPECT_EQ(PDB[l].groups[0]->alignColumn, 65535);
    EXPECT_EQ(PDB[l].groups[2]->alignColumn, 65535);
}

TEST_F(TerminalGroupsTest, ProlineStartGetsNoHHTAndHeteroGroupsNothing) {
    const i16 l = NewTestLayer();
    Residue(l, "PRO", 'P', 0x1 | kGroupBondedNext, 0, 65535);
    Residue(l, "GLY", 'G', 0x1 | kGroupBondedPrev, 4, 65535);
    // The water carries neither bond flag, so only its kind and solvent flag set it apart from an
    // isolated residue. OXT goes in after GLY at index 2 and pushes the water to 3.
    AddTestGroup(l, "HOH", kKindHetero, kGroupSolvent, 'A', {{" O  ", 20, 0, 0, 2, 8}});
    DoAddNH3(l);
    DoAddOXT(l);
    const LayerRecord &L = PDB[l];
    ASSERT_EQ(L.nbGroups, 4);
    EXPECT_STREQ(L.groups[0]->name, "PRO");
    EXPECT_STREQ(L.groups[2]->name, "OXT");
    EXPECT_STREQ(L.groups[3]->name, "HOH");
}

TEST_F(TerminalGroupsTest, AnInsertedGroupShiftsColumnsOfOtherLayersAndBondPartners) {
    const i16 a = NewTestLayer();
    Residue(a, "ALA", 'A', 0x1 | kGroupBondedNext, 0, 3);
    Residue(a, "GLY", 'G', 0x1 | kGroupBondedPrev, 4, 4);
    PDB[a].groups[1]->bonds = static_cast<BondRecord *>(std::calloc(1, sizeof(BondRecord)));
    // The partner is group 0, the ALA, which becomes group 1 once HHT is inserted before it.
    PDB[a].groups[1]->bonds[0] = BondRecord{0, 2, 0, 0, 0};
    PDB[a].groups[1]->bondCount = 1;
    PDB[a].alignLength = 5;
    // This residue shares column 3 with the chain start of the first layer, so the column inserted
    // there must move it to 4, although this layer gains no group.
    const i16 b = NewTestLayer();
    Residue(b, "SER", 'S', 0x1, 0, 3);
    PDB[b].alignLength = 4;
    ASSERT_EQ(DoAddNH3(a), 0u);
    EXPECT_EQ(PDB[b].groups[0]->alignColumn, 4);           // moved with the insertion
    EXPECT_EQ(PDB[a].groups[2]->bonds[0].partnerGroup, 1); // followed its partner
    // The last group gets its OXT group without any column shift elsewhere.
    const u16 before = PDB[b].groups[0]->alignColumn;
    ASSERT_EQ(DoAddOXT(a), 0u);
    EXPECT_EQ(PDB[b].groups[0]->alignColumn, before);
}

TEST_F(TerminalGroupsTest, PositionsFollowTheBackbone) {
    const i16 l = NewTestLayer();
    Residue(l, "ALA", 'A', 0x1, 0, 65535);
    DoAddNH3(l);
    DoAddOXT(l);
    LayerRecord &L = PDB[l];
    // Only the residue moves, leaving both pseudo-groups 5 behind along z; the bond lengths below
    // hold again only if their positions are recomputed.
    for (int k = 0; k < 4; ++k)
        L.groups[1]->coords()[k][2] += 5.0;
    UpdateOXTandHHTpositions(l);
    EXPECT_NEAR(Dist(L.groups[0]->coords()[0], L.groups[1]->coords()[0]), 1.0, 1e-9);
    EXPECT_NEAR(Dist(L.groups[2]->coords()[0], L.groups[1]->coords()[2]), 1.229, 1e-9);
}

} // namespace
} // namespace ormex
