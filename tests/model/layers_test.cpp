// Layer lifecycle: empty state, removal with later layers moving down, destroying twice,
// disposal of everything, and the notices that tell the subsystems above of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/redraw.h"
#include "core/undo.h"
#include "layer_fixture.h"
#include "model/layer_parts.h"
#include "model/layers.h"
#include "model/moved_atoms.h"
#include "model/mutation_state.h"
#include "model/selection.h"
#include "model/structure_undo.h"
#include "model/view.h"

namespace ormex {
namespace {

using testing::AddGroup;
using testing::MakeLayer;
using Layers = testing::LayersTest;

TEST_F(Layers, ResetLayerInfosGivesTheEmptyStateButKeepsNameAndPath) {
    MakeLayer(0, "AG", "keepme");
    std::strcpy(PDB[0].path, "/some/where.pdb");
    GroupRecord **table = PDB[0].groups;
    PDB[0].flags = 0xFFFFFFFF;
    PDB[0].cell[0] = 5.0;
    std::strcpy(PDB[0].cryst1, "CRYST1");
    PDB[0].moveMatrix[4][0] = 3.0;
    PDB[0].layerGroup = 7;
    // Keep the group blocks to free them afterwards: ResetLayerInfos frees nothing.
    const u16 n = PDB[0].nbGroups;
    AtomRecord **atoms = PDB[0].atoms;
    ResetLayerInfos(0);
    EXPECT_EQ(PDB[0].groups, nullptr);
    EXPECT_EQ(PDB[0].nbGroups, 0);
    EXPECT_EQ(PDB[0].flags, 0x0586582Fu);
    EXPECT_EQ(PDB[0].cell[0], 0.0);
    EXPECT_STREQ(PDB[0].cryst1, "");
    EXPECT_EQ(PDB[0].layerGroup, 1);
    EXPECT_EQ(IsIdentityMatrix53(PDB[0].moveMatrix), 1u);
    EXPECT_STREQ(PDB[0].name, "keepme");
    EXPECT_STREQ(PDB[0].path, "/some/where.pdb");
    for (u16 g = 0; g < n; ++g) {
        std::free(table[g]);
        std::free(atoms[g]);
    }
    std::free(table);
    std::free(atoms);
}

// The table starts in the empty state (a constant the program holds, no pass at start-up):
// an entry no test touched is what ResetLayerInfos makes of it, to the byte.
TEST(LayerTable, StartsInTheEmptyState) {
    for (const i16 l : {static_cast<i16>(kMaxLayers - 1), static_cast<i16>(kMaxLayers / 2)}) {
        static LayerRecord fresh;
        std::memcpy(&fresh, &PDB[l], sizeof fresh);
        LayerRecord &L = PDB[l];
        L.flags = 0;
        L.layerGroup = 0;
        L.origx[0][0] = 5;
        L.moveMatrix[4][1] = 2;
        L.frame.p[6][2] = 9;
        L.cell[3] = 1;
        L.cryst1[0] = 'C';
        L.nbGroups = 3;
        L.taxon = 1;
        ResetLayerInfos(l);
        EXPECT_EQ(std::memcmp(&fresh, &L, sizeof fresh), 0) << l;
        EXPECT_EQ(fresh.flags, kLayerDefaultFlags);
        EXPECT_EQ(fresh.layerGroup, 1);
        EXPECT_EQ(IsIdentityMatrix53(fresh.origx), 1u);
        EXPECT_EQ(fresh.frame.p[4][0], -1.0);
        EXPECT_EQ(fresh.frame.p[3][0], 0.0);
        EXPECT_EQ(fresh.frame.p[2][2], 1.0);
    }
}

TEST_F(Layers, RemovingLayerTwoOfFiveMovesTheLaterOnesDown) {
    MakeFive();
    gMutation.layer = 4;
    curCenterLayer = 3;
    curCenterGroup = 2;
    UndoCode = 13;
    RedoCode = 4;
    GroupRecord *oldL3g0 = PDB[3].groups[0];

    DoRemoveLayer(2);

    EXPECT_EQ(nbLayer, 3);
    EXPECT_STREQ(PDB[2].name, "L3");
    EXPECT_STREQ(PDB[3].name, "L4");
    EXPECT_EQ(PDB[2].nbGroups, 4);
    EXPECT_EQ(PDB[3].nbGroups, 5);
    EXPECT_EQ(PDB[2].groups[0], oldL3g0); // the moved layer keeps its tables
    EXPECT_EQ(PDB[2].drawOrder, 2);       // places above the removed one moved up
    EXPECT_EQ(PDB[3].drawOrder, 3);
    EXPECT_EQ(PDB[4].groups, nullptr); // entry 4 is empty
    EXPECT_EQ(PDB[4].nbGroups, 0);
    EXPECT_EQ(PDB[4].flags, 0x0586582Fu);
    EXPECT_EQ(gMutation.layer, 3);
    EXPECT_EQ(curCenterLayer, 2);
    EXPECT_EQ(curCenterGroup, 2);
    EXPECT_EQ(currentControlLayer, kNoControlLayer);
    EXPECT_EQ(gRedrawControlWhichLayer, 0);
    EXPECT_EQ(gRedrawControlWhichGroup, 65535);
    EXPECT_EQ(UndoCode, 0);
    EXPECT_EQ(RedoCode, 0);
    EXPECT_EQ(gMustRedrawWindow & 0x803u, 0x803u);
}

TEST_F(Layers, DestroyingALayerEndsItsMutationAndMovesLaterDrawPlacesUp) {
    MakeFive();
    gMutation.layer = 1;
    gMutateInProgress = 1;
    DestroyLayer(1);
    EXPECT_EQ(gMutateInProgress, 0);
    // The other layers keep their draw-order places below, the later ones move up.
    EXPECT_EQ(PDB[0].drawOrder, 0);
    EXPECT_EQ(PDB[2].drawOrder, 1);
    EXPECT_EQ(PDB[4].drawOrder, 3);
}

// The ranks of the alignment window's lines stay 0, 1, 2, ... through every teardown of an
// entry that was never given its own rank (a load that failed keeps the empty state's 0) and
// through a scratch copy that comes and goes as a last layer. Closing up behind such an
// entry gave two layers one rank, and the window lost a line each time.
TEST_F(Layers, EntriesWithoutARankOfTheirOwnMoveNoRankWhenTornDown) {
    const auto ranks = [] {
        std::vector<u16> r;
        for (i16 l = 0; l <= nbLayer; ++l)
            r.push_back(PDB[l].drawOrder);
        return r;
    };
    MakeFive();
    const std::vector<u16> five = {0, 1, 2, 3, 4};
    ASSERT_EQ(ranks(), five);

    // A load into a new last entry that fails: destroyed, reset and given back.
    ++nbLayer;
    ResetLayerInfos(nbLayer);
    ASSERT_EQ(AllocateMemoryForNewLayer(nbLayer), 0);
    DestroyLayer(nbLayer);
    ResetLayerInfos(nbLayer);
    --nbLayer;
    EXPECT_EQ(ranks(), five);

    // Scratch copies of the reference and of a later layer, each taken away again.
    for (const i16 of : {0, 3}) {
        const i16 scratch = AddScratchCopyOfLayer(of);
        ASSERT_EQ(scratch, 5) << of;
        EXPECT_EQ(PDB[scratch].drawOrder, 5) << of;
        EXPECT_FALSE(PDB[scratch].flags & kLayerInAlignment) << of;
        RemoveScratchLayer(scratch);
        EXPECT_EQ(nbLayer, 4);
        EXPECT_EQ(ranks(), five) << of;
    }
    // With a raw sequence before it, the copy's rank follows the last ordinary one.
    PDB[2].flags |= kLayerRawSequence;
    const i16 scratch = AddScratchCopyOfLayer(1);
    EXPECT_EQ(PDB[scratch].drawOrder, 4);
    RemoveScratchLayer(scratch);
    PDB[2].flags &= ~static_cast<u32>(kLayerRawSequence);
    EXPECT_EQ(ranks(), five);

    // A layer with a rank of its own still closes the ranks up behind it.
    DoRemoveLayer(1);
    EXPECT_EQ(ranks(), (std::vector<u16>{0, 1, 2, 3}));
}

TEST_F(Layers, DestroyingTwiceIsSafe) {
    MakeFive();
    DestroyLayer(3);
    EXPECT_EQ(PDB[3].groups, nullptr);
    EXPECT_EQ(PDB[3].hbonds, nullptr);
    EXPECT_EQ(PDB[3].nbHydrogens, 0);
    EXPECT_EQ(PDB[3].energy, nullptr);
    EXPECT_EQ(PDB[3].views, nullptr);
    EXPECT_EQ(PDB[3].nbViews, 0);
    EXPECT_EQ(PDB[3].surfVertices, nullptr);
    EXPECT_TRUE(PDB[3].flags & kLayerRecomputeH);
    DestroyLayer(3);
    EXPECT_EQ(PDB[3].groups, nullptr);
}

TEST_F(Layers, RawSequenceLayerLeavesDrawOrderAlone) {
    MakeFive();
    PDB[1].flags |= kLayerRawSequence;
    DestroyLayer(1);
    for (i16 l = 0; l < 5; ++l)
        EXPECT_EQ(PDB[l].drawOrder, l);
}

TEST_F(Layers, RemovingTheOnlyLayerDisposesEverything) {
    MakeLayer(0, "AG");
    currentControlLayer = 0;
    DoRemoveLayer(0);
    EXPECT_EQ(nbLayer, -1);
    EXPECT_EQ(PDB[0].groups, nullptr);
    EXPECT_EQ(currentControlLayer, 0);
}

TEST_F(Layers, RemoveIgnoresNoneAndMissingLayers) {
    MakeFive();
    DoRemoveLayer(65535);
    DoRemoveLayer(9);
    EXPECT_EQ(nbLayer, 4);
    EXPECT_STREQ(PDB[4].name, "L4");
}

TEST_F(Layers, DisposeAllResetsTheStateThatRefersToLayers) {
    MakeFive();
    gMutateInProgress = 1;
    curCenterLayer = 2;
    UndoCode = 3;
    gViewMatrix[4][0] = 5.0;
    curView = 2;
    DisposeAll();
    EXPECT_EQ(nbLayer, -1);
    for (i16 l = 0; l < 5; ++l) {
        EXPECT_EQ(PDB[l].groups, nullptr);
        EXPECT_EQ(PDB[l].flags, 0x0586582Fu);
    }
    EXPECT_EQ(gMutateInProgress, 0);
    EXPECT_EQ(curCenterLayer, 0);
    EXPECT_EQ(UndoCode, 0);
    EXPECT_EQ(IsIdentityMatrix53(gViewMatrix), 1u);
    EXPECT_EQ(curView, 0);
    EXPECT_EQ(gRedrawControlWhichGroup, 65535);
}

TEST_F(Layers, RemoveHydrogensAndPseudoGroupsKeepsTheSelection) {
    MakeLayer(0, "AAAA");
    AddGroup(0, 'X', "HHT", "5", 3)->flags |= kGroupHHT | kGroupSelected;
    PDB[0].groups[1]->flags |= kGroupSelected;
    PDB[0].hydrogens = static_cast<HydrogenRecord *>(std::calloc(2, sizeof(HydrogenRecord)));
    PDB[0].nbHydrogens = 2;
    DoMenuRemoveH(0, 0, 1);
    EXPECT_EQ(PDB[0].nbGroups, 4);
    EXPECT_EQ(PDB[0].nbHydrogens, 0);
    EXPECT_EQ(PDB[0].hydrogens, nullptr);
    EXPECT_EQ(CountSelected(0), 1);
    EXPECT_TRUE(PDB[0].groups[1]->flags & kGroupSelected);
    EXPECT_TRUE(gMustRedrawWindow & 0x1u);

    gMustRedrawWindow = 0;
    DoMenuRemoveH(1, 0, 1); // empty range: only the redraw bit
    EXPECT_EQ(gMustRedrawWindow, 0x1u);
}

TEST_F(Layers, SmallTeardowns) {
    MakeFive();
    PDB[1].flags |= kLayerMoved;
    PDB[1].frame.p[0][0] = 3.0;
    PDB[1].moveMatrix[0][0] = 0.5;
    ResetTransformationMatrix(1);
    EXPECT_FALSE(PDB[1].flags & kLayerMoved);
    EXPECT_EQ(PDB[1].frame.p[0][0], 1.0);
    EXPECT_EQ(IsIdentityMatrix53(PDB[1].moveMatrix), 1u);

    DestroyUserLabels(1);
    EXPECT_EQ(PDB[1].userLabels, nullptr);
    EXPECT_EQ(PDB[1].nbUserLabels, 0);
    DestroyUserLabels(1);

    DestroyUserDots(1);
    EXPECT_EQ(PDB[1].groups[0]->points, nullptr);
    EXPECT_EQ(PDB[1].groups[0]->secondBlock, nullptr);
    EXPECT_EQ(PDB[1].groups[0]->pointCount, 2u);

    DestroySurface(1);
    EXPECT_EQ(PDB[1].surfVertices, nullptr);
    EXPECT_EQ(PDB[1].nbSurfaceVertices, 0u);
}

TEST_F(Layers, NewLayerTables) {
    nbLayer = 0;
    EXPECT_EQ(AllocateMemoryForNewLayer(0), 0);
    EXPECT_NE(PDB[0].groups, nullptr);
    EXPECT_EQ(PDB[0].groupCapacity, 250u);
    for (int g = 0; g < 250; ++g)
        EXPECT_EQ(PDB[0].groups[g], nullptr);
}

// What the subsystems above the model hear, in order of priority and with the layer.
std::vector<std::string> gHeard;
void EarlyDestroyed(i16 l) {
    gHeard.push_back("early destroyed " + std::to_string(l));
}
void LateDestroyed(i16 l) {
    // The layer's blocks still exist while it is told.
    gHeard.push_back("late destroyed " + std::to_string(l) + (PDB[l].groups ? " with groups" : ""));
}
void LateRemoved(i16 l) {
    gHeard.push_back("late removed " + std::to_string(l) + " of " + std::to_string(nbLayer + 1));
}
void LateDisposed() {
    gHeard.push_back("late disposed " + std::to_string(nbLayer));
}

TEST_F(Layers, NoticesReachTheSubscribersInOrderOfPriority) {
    SubscribeLayerNotices({&LateDestroyed, &LateRemoved, &LateDisposed}, 1000);
    SubscribeLayerNotices({&EarlyDestroyed, nullptr, nullptr}, -1000);
    SubscribeLayerNotices({&EarlyDestroyed, nullptr, nullptr}, -1000); // once only
    MakeFive();
    gHeard.clear();
    DoRemoveLayer(2);
    EXPECT_EQ(gHeard, (std::vector<std::string>{"early destroyed 2", "late destroyed 2 with groups",
                                                "late removed 2 of 4"}));
    gHeard.clear();
    DisposeAll();
    ASSERT_EQ(gHeard.size(), 9u); // four layers destroyed, then one disposal
    EXPECT_EQ(gHeard.back(), "late disposed -1");
}

// A scratch copy the program works on is told of as any layer (a subscriber forgets what it
// kept about the copy), and says what it is while it is told; but its teardown leaves the
// user's state alone: the redraws pending stay pending, and a step under way on a user's
// layer still records the atoms it moves. A user's layer destroyed drops the redraws, as
// ever.
std::vector<std::string> gHeardKind;
void HeardDestroyed(i16 l) {
    gHeardKind.push_back(std::to_string(l) + (IsScratchLayer(l) ? " scratch" : " user"));
}

TEST_F(Layers, AScratchCopysTeardownLeavesTheUsersStateAlone) {
    SubscribeLayerNotices({&HeardDestroyed, nullptr, nullptr}, 1000);
    MakeFive();
    gHeardKind.clear();
    const i16 scratch = AddScratchCopyOfLayer(1);
    ASSERT_EQ(scratch, 5);
    EXPECT_TRUE(IsScratchLayer(scratch));
    EXPECT_FALSE(IsScratchLayer(1));
    KeepPositionsBeforeStep(9, 2);
    gMustRedrawWindow = kRedrawGraphic | kRedrawCommunication;
    RemoveScratchLayer(scratch);
    EXPECT_EQ(gHeardKind, (std::vector<std::string>{"5 scratch"}));
    EXPECT_EQ(nbLayer, 4);
    EXPECT_FALSE(IsScratchLayer(scratch)) << "the entry is back in its empty state";
    EXPECT_EQ(gMustRedrawWindow, kRedrawGraphic | kRedrawCommunication);
    // The step ends: the atom it moved is in its record, and goes back with it.
    f64 *moved = PDB[2].groups[1]->coords()[0];
    const f64 x = moved[0];
    moved[0] += 1.5;
    KeepMovedAtoms();
    PutMovedAtoms(false);
    EXPECT_EQ(PDB[2].groups[1]->coords()[0][0], x) << "the step's record was dropped";

    gHeardKind.clear();
    DestroyLayer(4);
    EXPECT_EQ(gHeardKind, (std::vector<std::string>{"4 user"}));
    EXPECT_EQ(gMustRedrawWindow, 0u);
}

} // namespace
} // namespace ormex
