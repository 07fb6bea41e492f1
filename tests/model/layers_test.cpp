// Layer lifecycle: empty state, removal with later layers moving down, destroying twice,
// maps and tools that refer to layers, disposal of everything.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "align/msf.h"
#include "app/layer_refs.h"
#include "app/redraw.h"
#include "app/undo.h"
#include "energy/energy.h"
#include "maps/maps.h"
#include "maps/surface.h"
#include "measure/labels.h"
#include "model/layers.h"
#include "model/selection.h"
#include "model_fixture.h"
#include "modelling/mutation.h"
#include "modelling/scores.h"
#include "modelling/tools_state.h"
#include "render/scene.h"

namespace ormex {
namespace {

using testing::AddGroup;
using testing::MakeLayer;

class Layers : public testing::ModelTest {
  protected:
    // Five layers named L0..L4 with 1..5 groups; every side table allocated.
    void MakeFive() {
        const char* kinds[] = {"A", "AG", "AGK", "AGKL", "AGKLM"};
        for (i16 l = 0; l < 5; ++l) {
            char name[8];
            std::snprintf(name, sizeof name, "L%d", l);
            MakeLayer(l, kinds[l], name);
            LayerRecord& L = PDB[l];
            L.drawOrder = static_cast<u16>(l);
            L.hbonds = static_cast<HBondRecord*>(std::calloc(2, sizeof(HBondRecord)));
            L.nbHbonds = 2;
            L.hydrogens = static_cast<HydrogenRecord*>(std::calloc(3, sizeof(HydrogenRecord)));
            L.nbHydrogens = 3;
            L.userLabels = static_cast<UserLabelRecord*>(std::calloc(1, sizeof(UserLabelRecord)));
            L.nbUserLabels = 1;
            L.views = static_cast<ViewRecord*>(std::calloc(1, sizeof(ViewRecord)));
            L.nbViews = 1;
            L.surfVertices = static_cast<SurfaceVertex*>(std::calloc(3, sizeof(SurfaceVertex)));
            L.nbSurfaceVertices = 3;
            L.energy = static_cast<LayerEnergyBlock*>(std::calloc(1, sizeof(LayerEnergyBlock)));
            L.energy->perGroup[1] = static_cast<EnergyPair*>(std::calloc(L.nbGroups, sizeof(EnergyPair)));
            L.chains = static_cast<ChainEntry*>(std::calloc(2, sizeof(ChainEntry)));
            L.nbChains = 1;
            GroupRecord* g = L.groups[0];
            g->bonds = static_cast<BondRecord*>(std::calloc(2, sizeof(BondRecord)));
            g->bondCount = 1;
            g->points = static_cast<GroupPointRecord*>(std::calloc(2, sizeof(GroupPointRecord)));
            g->pointCount = 2;
            g->secondBlock = std::malloc(16);
            L.atoms[0][0].exclusions = static_cast<u16*>(std::calloc(2, sizeof(u16)));
        }
    }
    static void AddMap(int slot, i16 layer) {
        EMap[slot].grid = static_cast<f32*>(std::calloc(8, sizeof(f32)));
        EMap[slot].gridSize[0] = EMap[slot].gridSize[1] = EMap[slot].gridSize[2] = 2;
        EMap[slot].layer = layer;
        if (nbEmap < slot + 1) nbEmap = static_cast<u16>(slot + 1);
    }
};

TEST_F(Layers, ResetLayerInfosGivesTheEmptyStateButKeepsNameAndPath) {
    MakeLayer(0, "AG", "keepme");
    std::strcpy(PDB[0].path, "/some/where.pdb");
    GroupRecord** table = PDB[0].groups;
    PDB[0].flags = 0xFFFFFFFF;
    PDB[0].cell[0] = 5.0;
    std::strcpy(PDB[0].cryst1, "CRYST1");
    PDB[0].moveMatrix[4][0] = 3.0;
    PDB[0].layerGroup = 7;
    // Keep the group blocks to free them afterwards: ResetLayerInfos frees nothing.
    const u16 n = PDB[0].nbGroups;
    AtomRecord** atoms = PDB[0].atoms;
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

TEST_F(Layers, RemovingLayerTwoOfFiveMovesTheLaterOnesDown) {
    MakeFive();
    gMutation.layer = 4;
    gTorsion.layer = 3;
    gRebuiltLoop.layer = 4;
    curCenterLayer = 3;
    curCenterGroup = 2;
    gAlignRefSeq = 4;
    UndoCode = 13;
    RedoCode = 4;
    GroupRecord* oldL3g0 = PDB[3].groups[0];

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
    EXPECT_EQ(gTorsion.layer, 2);
    EXPECT_EQ(gRebuiltLoop.layer, 3);
    EXPECT_EQ(curCenterLayer, 2);
    EXPECT_EQ(curCenterGroup, 2);
    EXPECT_EQ(gAlignRefSeq, 3);
    EXPECT_EQ(currentControlLayer, kNoControlLayer);
    EXPECT_EQ(gRedrawControlWhichLayer, 0);
    EXPECT_EQ(gRedrawControlWhichGroup, 65535);
    EXPECT_EQ(UndoCode, 0);
    EXPECT_EQ(RedoCode, 0);
    EXPECT_EQ(gMustRedrawWindow & 0x803u, 0x803u);
}

TEST_F(Layers, RemovingTheReferenceLayerFallsBackToLayerZero) {
    MakeFive();
    gAlignRefSeq = 2;
    DoRemoveLayer(2);
    EXPECT_EQ(gAlignRefSeq, 0);
}

TEST_F(Layers, MapsOfLaterLayersFollowTheMove) {
    MakeFive();
    AddMap(0, 1);
    AddMap(1, 4);
    DoRemoveLayer(2);
    EXPECT_EQ(nbEmap, 2);
    EXPECT_EQ(EMap[0].layer, 1);
    EXPECT_EQ(EMap[1].layer, 3);
}

TEST_F(Layers, DestroyingALayerRemovesItsConsecutiveMapsAndPacksTheRest) {
    MakeFive();
    AddMap(0, 0);
    AddMap(1, 1);
    AddMap(2, 1);
    AddMap(3, 3);
    gTorsion.layer = 1;
    gTorsionInProgress = 1;
    gTorsion.work[0] = std::malloc(8);
    gMutation.layer = 1;
    gMutateInProgress = 1;
    DestroyLayer(1);
    EXPECT_EQ(nbEmap, 2);
    EXPECT_EQ(EMap[0].layer, 0);
    EXPECT_EQ(EMap[1].layer, 3);
    EXPECT_NE(EMap[1].grid, nullptr);
    EXPECT_EQ(EMap[2].grid, nullptr);
    EXPECT_EQ(EMap[3].grid, nullptr);
    EXPECT_EQ(gMustRedrawWindow & 0x41u, 0x41u);
    EXPECT_EQ(gTorsionInProgress, 0);
    EXPECT_EQ(gTorsion.work[0], nullptr);
    EXPECT_EQ(gMutateInProgress, 0);
    // The other layers keep their draw-order places below, the later ones move up.
    EXPECT_EQ(PDB[0].drawOrder, 0);
    EXPECT_EQ(PDB[2].drawOrder, 1);
    EXPECT_EQ(PDB[4].drawOrder, 3);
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
    for (i16 l = 0; l < 5; ++l) EXPECT_EQ(PDB[l].drawOrder, l);
}

TEST_F(Layers, RemovingTheOnlyLayerDisposesEverything) {
    MakeLayer(0, "AG");
    AddMap(0, 0);
    currentControlLayer = 0;
    DoRemoveLayer(0);
    EXPECT_EQ(nbLayer, -1);
    EXPECT_EQ(PDB[0].groups, nullptr);
    EXPECT_EQ(nbEmap, 0);
    EXPECT_EQ(EMap[0].grid, nullptr);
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
    AddMap(0, 2);
    gMutateInProgress = 1;
    gTorsionInProgress = 1;
    gRebuiltLoop.nbLoaded = 5;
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
    EXPECT_EQ(nbEmap, 0);
    EXPECT_EQ(gMutateInProgress, 0);
    EXPECT_EQ(gTorsionInProgress, 0);
    EXPECT_EQ(gRebuiltLoop.nbLoaded, 0);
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
    PDB[0].hydrogens = static_cast<HydrogenRecord*>(std::calloc(2, sizeof(HydrogenRecord)));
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

TEST_F(Layers, AlignmentSnapshotAndWorkingBuffer) {
    gMSF[3].cells = static_cast<MsfCell*>(std::malloc(16));
    gSSL = std::malloc(8);
    gNbSEQ = 4;
    NilMSF(1);
    EXPECT_EQ(gNbSEQ, 0);
    EXPECT_EQ(gMSF[3].cells, nullptr);
    EXPECT_EQ(gSSL, nullptr);

    EXPECT_EQ(AllocateAndLoadBuffers(), 0);
    void* first = LiveLineBufferPtr;
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(AllocateAndLoadBuffers(), 0);
    EXPECT_EQ(LiveLineBufferPtr, first);
    std::free(LiveLineBufferPtr);
    LiveLineBufferPtr = nullptr;
}

TEST_F(Layers, NewLayerTables) {
    nbLayer = 0;
    EXPECT_EQ(AllocateMemoryForNewLayer(0), 0);
    EXPECT_NE(PDB[0].groups, nullptr);
    EXPECT_EQ(PDB[0].groupCapacity, 250u);
    for (int g = 0; g < 250; ++g) EXPECT_EQ(PDB[0].groups[g], nullptr);
}

} // namespace
} // namespace ormex
