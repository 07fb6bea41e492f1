// Centring the view on one group: the atom used, the selection flags, the undo record and
// the slab, and the groups it refuses.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/reset.h"
#include "core/undo.h"
#include "measure/centring.h"
#include "model/layers.h"
#include "model/records.h"
#include "model/view.h"
#include "settings/settings.h"

namespace ormex {
namespace {

// Checks CenterGroup by calling it directly, with no pick tool in between. SetUp builds one layer
// of three small groups and gives the view, scale and slab recognisable starting values, so a
// missing write and an unwanted one both show. The tests then read back the globals that centring
// touches: the view matrix, its saved copy, the undo codes, the slab and the curCenter variables.
class CentringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetAllGlobals();
        nbLayer = 0;
        ResetLayerInfos(0);
        ASSERT_EQ(AllocateMemoryForNewLayer(0), 0);
        // Group 0: a residue of four slots; group 1: an ion (one slot); group 2: a residue
        // whose CA is missing.
        const u16 slots[] = {4, 1, 4};
        for (u32 g = 0; g < 3; ++g) {
            GroupRecord *G = NewGroupRecord(slots[g]);
            G->atomCount = slots[g];
            G->kind = g == 1 ? kKindHetero : 'A';
            for (u16 s = 0; s < slots[g]; ++s) {
                // Slot s of group g lies at (10g + s, -2s, 0.5g), so the view centre tells which
                // atom was used: slot 1 of group 0 gives (1, -2, 0) and slot 0 of group 1 gives
                // (10, 0, 0.5).
                G->coords()[s][0] = 10.0 * g + s;
                G->coords()[s][1] = -2.0 * s;
                G->coords()[s][2] = 0.5 * g;
            }
            PDB[0].groups[g] = G;
            PDB[0].atoms[g] = static_cast<AtomRecord *>(std::calloc(slots[g], sizeof(AtomRecord)));
        }
        // Only x gets the marker; y and z stay ordinary numbers, so the atom has to be recognised
        // as missing from x alone.
        PDB[0].groups[2]->coords()[1][0] = kUndefinedCoord;
        PDB[0].nbGroups = 3;
        gViewMatrix[3][0] = 7;
        gViewMatrix[4][2] = -3;
        gViewScale = 1.7;
        slabRangeDiv2 = 6;
        slabMin = -1;
        slabMax = 20;
        slabPos = 4;
    }
    void TearDown() override { ResetAllGlobals(); }
    static GroupRecord &G(u32 g) { return *PDB[0].groups[g]; }
};

TEST_F(CentringTest, CentresOnTheAtomAndKeepsTheViewBeforeForUndo) {
    PDB[0].groups[2]->flags |= kGroupSelected;
    CenterGroup(0, 0, 1, 0, 0);
    EXPECT_DOUBLE_EQ(gViewMatrix[3][0], 1.0);
    EXPECT_DOUBLE_EQ(gViewMatrix[3][1], -2.0);
    EXPECT_DOUBLE_EQ(gViewMatrix[3][2], 0.0);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(gViewMatrix[4][k], 0.0);
    EXPECT_DOUBLE_EQ(gPrevViewMatrix[3][0], 7.0);
    EXPECT_DOUBLE_EQ(gPrevViewMatrix[4][2], -3.0);
    EXPECT_EQ(UndoCode, 4);
    EXPECT_EQ(RedoCode, 0);
    EXPECT_DOUBLE_EQ(undoAutoCenter[3], 1.7);
    // The slab is recentred on 0 and reaches slabRangeDiv2 to each side, so 6 gives -6 to 6
    // whatever the old limits were.
    EXPECT_EQ(slabPos, 0.0);
    EXPECT_EQ(slabMin, -6.0);
    EXPECT_EQ(slabMax, 6.0);
    EXPECT_EQ(curCenterLayer, 0);
    EXPECT_EQ(curCenterGroup, 0);
    EXPECT_EQ(curCenterAtom, 1);
    EXPECT_TRUE(G(0).flags & kGroupShown);
    EXPECT_FALSE(G(0).flags & kGroupSelected);
    EXPECT_TRUE(G(2).flags & kGroupSelected) << "the others' selection is kept";
}

TEST_F(CentringTest, ASingleAtomGroupIsCentredOnItsAtom) {
    CenterGroup(1, 0, 1, 1, 1);
    EXPECT_DOUBLE_EQ(gViewMatrix[3][0], 10.0);
    EXPECT_DOUBLE_EQ(gViewMatrix[3][2], 0.5);
    EXPECT_EQ(curCenterAtom, 1) << "the argument, also for a single-slot group";
    EXPECT_TRUE(G(1).flags & kGroupSelected);
    EXPECT_FALSE(G(0).flags & kGroupSelected);
}

TEST_F(CentringTest, GroupsOutsideTheLayerOrWithoutThatAtomChangeNothing) {
    // In order: a group index equal to nbGroups, a layer above nbLayer, a negative layer, a slot
    // equal to the slot count of group 0, and the atom with the undefined x.
    const struct {
        u16 group;
        i16 layer;
        u16 atom;
    } refused[] = {{3, 0, 1}, {0, 1, 1}, {0, -1, 1}, {0, 0, 4}, {2, 0, 1}};
    for (const auto &r : refused) {
        CenterGroup(r.group, r.layer, r.atom, 1, 1);
        EXPECT_DOUBLE_EQ(gViewMatrix[3][0], 7.0) << r.group << " " << r.layer << " " << r.atom;
        EXPECT_EQ(UndoCode, 0);
        EXPECT_EQ(slabPos, 4.0);
    }
}

} // namespace
} // namespace ormex
