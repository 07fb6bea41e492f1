// The hit test and the dispatch of the atom-pick protocol, on hand-made layers whose atoms
// are placed on known pixels.
#include <cstdio>
#include <string>
#include <vector>

#include "core/frame_state.h"
#include "measure/pick_tools.h"
#include "model/view.h"
#include "pick_fixture.h"
#include "settings/settings.h"

namespace ormex::testing {
namespace {

class HitTest : public PickTest {};

TEST_F(HitTest, AClickWithinThreePixelsInBothAxesHitsAndFourPixelsOffMisses) {
    NewLayer(0);
    AddGroup(0, kKindHetero, "ZN", "1", {{"ZN", 0, 0, 0}});
    struct Case {
        i32 dh, dv;
        bool hit;
    };
    const Case cases[] = {{0, 0, true},   {3, 3, true},   {-3, -3, true},
                          {3, -3, true},  {4, 0, false},  {0, 4, false},
                          {-4, 0, false}, {0, -4, false}, {4, 4, false}};
    for (const Case &c : cases) {
        PickRecord p;
        EXPECT_EQ(PickAt(0, 0, &p, c.dh, c.dv) == 0, c.hit) << c.dh << "," << c.dv;
    }
}

TEST_F(HitTest, TheFirstAtomInLayerGroupSlotOrderWinsWithTheControlLayerFirst) {
    NewLayer(0);
    NewLayer(1);
    // Two atoms of layer 0 on one pixel (slots 0 and 1 of group 1) and one of layer 1 behind.
    AddGroup(0, kKindHetero, "HEM", "1", {{"FE", 5, 5, 0}});
    AddGroup(0, kKindHetero, "HEM", "2", {{"C1", 1, 1, 0}, {"C2", 1, 1, 2}});
    AddGroup(1, kKindHetero, "HEM", "1", {{"C9", 1, 1, -9}});
    PickRecord p;
    currentControlLayer = 0;
    ASSERT_EQ(PickAt(1, 1, &p), 0u);
    EXPECT_EQ(p.layer, 0);
    EXPECT_EQ(p.group, 1);
    EXPECT_EQ(p.atom, 0);
    currentControlLayer = 1;
    ASSERT_EQ(PickAt(1, 1, &p), 0u);
    EXPECT_EQ(p.layer, 1) << "the control layer is searched first, even when it lies behind";
    EXPECT_DOUBLE_EQ(p.z, -9);
}

TEST_F(HitTest, HiddenLayersAndGroupsAreNeverPicked) {
    NewLayer(0);
    AddGroup(0, kKindHetero, "ZN", "1", {{"ZN", 0, 0, 0}});
    PickRecord p;
    PDB[0].flags &= ~static_cast<u32>(kLayerVisible);
    EXPECT_EQ(PickAt(0, 0, &p), 1u) << "a hidden control layer";
    PDB[0].flags |= kLayerVisible;
    PDB[0].groups[0]->flags = 0;
    EXPECT_EQ(PickAt(0, 0, &p), 1u) << "a hidden group";
}

TEST_F(HitTest, SideChainAtomsCountOnlyWhenTheSideChainIsShown) {
    NewLayer(0);
    GroupRecord *G = AddGroup(
        0, 'S', "SER", "1",
        {{"N", 0, 0, 0}, {"CA", 1, 0, 0}, {"C", 2, 0, 0}, {"O", 3, 0, 0}, {"CB", 1, 2, 0}});
    PickRecord p;
    EXPECT_EQ(PickAt(1, 2, &p), 1u) << "side chain hidden";
    G->flags |= kGroupSideChainShown;
    ASSERT_EQ(PickAt(1, 2, &p), 0u);
    EXPECT_EQ(p.atom, 4);
    // Backbone hidden, side chains of hidden backbones shown: CA and the side chain only.
    G->flags = kGroupSideChainShown;
    PDB[0].flags |= kLayerSideWhenBackboneHidden;
    EXPECT_EQ(PickAt(0, 0, &p), 1u) << "N";
    EXPECT_EQ(PickAt(2, 0, &p), 1u) << "C";
    EXPECT_EQ(PickAt(3, 0, &p), 1u) << "O";
    ASSERT_EQ(PickAt(1, 0, &p), 0u);
    EXPECT_EQ(p.atom, 1);
    PDB[0].flags &= ~static_cast<u32>(kLayerSideWhenBackboneHidden);
    EXPECT_EQ(PickAt(1, 0, &p), 1u) << "without the option the group is hidden";
}

TEST_F(HitTest, TheSlabDropsAminoAcidsByTheirCaAndHeteroAtomsOneByOne) {
    NewLayer(0);
    AddGroup(0, 'A', "ALA", "1",
             {{"N", 0, 0, 0}, {"CA", 1, 0, 20}, {"C", 2, 0, 0}, {"O", 3, 0, 0}});
    AddGroup(0, kKindHetero, "HEM", "2", {{"C1", 0, 3, 0}, {"C2", 2, 3, 20}});
    // One-slot OXT pseudo-group: an amino acid with no CA slot is tested atom by atom.
    AddGroup(0, kKindUnknownAA, "OXT", "3", {{"OXT", 4, 4, 0}});
    slab = 1;
    slabMin = -5;
    slabMax = 5;
    PickRecord p;
    EXPECT_EQ(PickAt(0, 0, &p), 1u) << "an N inside the slab of a residue whose CA is outside";
    EXPECT_EQ(PickAt(0, 3, &p), 0u) << "a hetero atom inside";
    EXPECT_EQ(PickAt(2, 3, &p), 1u) << "a hetero atom outside";
    EXPECT_EQ(PickAt(4, 4, &p), 0u) << "the OXT atom inside";
    slabMin = 19;
    slabMax = 21;
    EXPECT_EQ(PickAt(0, 0, &p), 0u) << "the whole residue counts once its CA is inside";
    EXPECT_EQ(PickAt(4, 4, &p), 1u) << "the OXT atom outside";
    slab = 0;
}

TEST_F(HitTest, HydrogensAreFoundLastAndOnlyWhenTheLayerShowsThem) {
    NewLayer(0);
    AddGroup(0, 'A', "ALA", "1", {{"N", 0, 0, 0}, {"CA", 1, 0, 0}, {"C", 2, 0, 0}, {"O", 3, 0, 0}});
    LayerRecord &L = PDB[0];
    L.hydrogens = static_cast<HydrogenRecord *>(std::calloc(2, sizeof(HydrogenRecord)));
    L.nbHydrogens = 2;
    L.hydrogens[0] =
        HydrogenRecord{0, 0, {'H', ' ', ' ', ' '}, 0, 0.05, 0, 0, 0, 0, 0}; // on N's pixel
    L.hydrogens[1] = HydrogenRecord{0, 1, {'H', 'A', ' ', ' '}, 1, -2, 30, 0, 0, 0, 0};
    slab = 1;
    slabMin = -1;
    slabMax = 1;
    PickRecord p;
    EXPECT_EQ(PickAt(1, -2, &p), 1u) << "hydrogens not shown";
    L.flags |= kLayerShowHydrogens;
    ASSERT_EQ(PickAt(1, -2, &p), 0u) << "a hydrogen is found whatever the slab";
    EXPECT_EQ(p.atom, kPickedHydrogen);
    EXPECT_EQ(p.group, 0);
    EXPECT_DOUBLE_EQ(p.z, 30);
    ASSERT_EQ(PickAt(0, 0, &p), 0u);
    EXPECT_EQ(p.atom, 0) << "the group atom on the same pixel wins";
    slab = 0;
}

TEST_F(HitTest, NothingIsFoundWithoutLayersOrWithoutAProjection) {
    PickRecord p;
    p.group = 77;
    EXPECT_EQ(PickAt(0, 0, &p), 1u);
    EXPECT_EQ(p.group, 77) << "the output is left alone";
    NewLayer(0);
    AddGroup(0, kKindHetero, "ZN", "1", {{"ZN", 0, 0, 0}});
    SetPickProjection(nullptr);
    EXPECT_EQ(PickAt(0, 0, &p), 1u);
}

std::vector<u16> gCalls;
void RecordStep() {
    gCalls.push_back(gWait4AtomSelection);
}

TEST_F(HitTest, APickIsStoredAtTheStepAndHandedToTheRegisteredTool) {
    NewLayer(0);
    AddGroup(0, kKindHetero, "HEM", "1", {{"C1", 0, 0, 0}, {"C2", 3, 0, 0}});
    gCalls.clear();
    RegisterPickHandler(9, &RecordStep);
    InitSelectionMode();
    gWait4AtomSelectionFunc = 9;
    gWait4AtomSelection = 2;
    ClickAt(3, 0);
    ClickAt(8, 8); // no atom: the handler is not called
    RegisterPickHandler(9, nullptr);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0], 2);
    EXPECT_EQ(gPickAtom[2].atom, 1);
    EXPECT_DOUBLE_EQ(gPickAtom[2].x, 3);
    // Codes without a handler store the pick and leave the step alone.
    gWait4AtomSelectionFunc = 16;
    gWait4AtomSelection = 1;
    ClickAt(0, 0);
    EXPECT_EQ(gWait4AtomSelection, 1);
    EXPECT_EQ(gPickAtom[1].atom, 0);
}

TEST_F(HitTest, EnteringAndLeavingPickModeKeepAndRestoreThePaletteTool) {
    CurTool = 2;
    Distance();
    EXPECT_EQ(CurTool, 0);
    EXPECT_EQ(gWait4AtomSelection, 0);
    EXPECT_EQ(gWait4AtomSelectionFunc, 0);
    EXPECT_STREQ(gCommunicationString, "Pick one atom (or hit 'esc')");
    KillSelectionMode();
    EXPECT_EQ(CurTool, 2);
    EXPECT_EQ(gWait4AtomSelection, kNoPick);
    EXPECT_EQ(gWait4AtomSelectionFunc, kNoPick);
    EXPECT_STREQ(gCommunicationString, "        Move All");
    CurTool = 1; // chosen since (Tab)
    gMoveOnlySelection = 1;
    KillSelectionMode();
    EXPECT_STREQ(gCommunicationString, "     Move Selection");
    EXPECT_EQ(CurTool, 1) << "the tool kept by the last pick tool came back once only";
}

TEST_F(HitTest, RemovingALayerLeavesPickMode) {
    NewLayer(0);
    AddGroup(0, kKindHetero, "ZN", "1", {{"ZN", 0, 0, 0}});
    Distance();
    ClickAt(0, 0);
    ASSERT_EQ(gWait4AtomSelection, 1);
    DoRemoveLayer(0);
    EXPECT_EQ(gWait4AtomSelection, kNoPick);
    EXPECT_EQ(gWait4AtomSelectionFunc, kNoPick);
}

// The hover of the graphic window describes the atom the pointer comes onto; the answer of a
// measurement stays while the pointer rests on the atom it picked last (the window reports
// moves without movement after a click), and comes back to descriptions on another atom.
TEST_F(HitTest, TheDistanceStaysInTheStripWhileThePointerRestsOnTheSecondAtom) {
    NewLayer(0, "two");
    AddGroup(0, kKindHetero, "HEM", "1", {{"C1", 0, 0, 0}, {"C2", 3, 0, 0}});
    const auto hover = [](f64 x, f64 y, i32 dh = 0) {
        char out[64];
        if (DescribeAtomAt(PixelH(x) + dh, PixelV(y), out))
            std::snprintf(gAnswerString, sizeof gAnswerString, "%s", out);
    };
    Distance();
    hover(0, 0);
    EXPECT_NE(std::string(gAnswerString).find("C1"), std::string::npos) << gAnswerString;
    ClickAt(0, 0);
    hover(3, 0);
    ClickAt(3, 0);
    const std::string distance = gAnswerString;
    ASSERT_EQ(distance.rfind("Distance is : 3.00", 0), 0u) << distance;
    hover(3, 0);    // a move without movement
    hover(3, 0, 2); // still on the same atom
    EXPECT_EQ(gAnswerString, distance);
    hover(0, 0); // onto the other atom: its description
    EXPECT_NE(std::string(gAnswerString).find("C1"), std::string::npos) << gAnswerString;
    hover(8, 8); // off every atom, then back onto the picked one
    hover(3, 0);
    EXPECT_NE(std::string(gAnswerString).find("C2"), std::string::npos) << gAnswerString;
    // A tool started again describes the atom under the pointer at once.
    KillSelectionMode();
    Distance();
    hover(3, 0);
    EXPECT_NE(std::string(gAnswerString).find("C2"), std::string::npos) << gAnswerString;
}

} // namespace
} // namespace ormex::testing
