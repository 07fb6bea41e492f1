// The Build menu's residue tools driven pick by pick on ubiquitin (1ubi): refused picks keep
// the tool waiting with their answers, the pop-up's choice is added and undone in one step,
// a dismissed pop-up adds nothing, a pending mutation is settled first, and a water is added
// and undone.
#include <gtest/gtest.h>

#include <string>

#include "core/frame_state.h"
#include "core/undo.h"
#include "edit_fixture.h"
#include "layer_consistency.h"
#include "measure/modelling_tools.h"
#include "measure/pick.h"
#include "model/mutation_state.h"
#include "model/rotolib.h"
#include "model/structure_undo.h"
#include "modelling/placement.h"
#include "pick_fixture.h"
#include "platform/headless/headless.h"

namespace ormex {
namespace {

using namespace testing_util;

constexpr u16 kTrpItem = 18; // the pop-up lists the twenty residues in template order

class BuildToolsTest : public EditTest {
  protected:
    void SetUp() override {
        EditTest::SetUp();
        ASSERT_EQ(LoadRotoLibFile((std::string(ORMEX_BIN_DIR) + "/_stuff_/Rotolib.aa").c_str()),
                  kRotolibOK);
        layer_ = Load("1ubi.pdb.gz");
        ASSERT_EQ(std::string(PDB[layer_].groups[75]->name), "GLY");
    }
    void TearDown() override {
        FreeRotoLib();
        EditTest::TearDown();
    }
    void Pick(u32 (*tool)(), u32 group, u16 atom) const {
        testing::HandPick(tool, layer_, group, atom);
    }
    i16 layer_ = 0;
};

TEST_F(BuildToolsTest, AddResidueRefusesThenAddsTheChoiceAndUndoes) {
    LayerRecord &L = PDB[layer_];
    const u16 count = L.nbGroups;
    const std::string before = LayerText(layer_);
    DoAddAA();
    EXPECT_STREQ(gCommunicationString, "Pick one atom (or hit 'esc')");
    Pick(&DoAddAA, 10, 1);
    EXPECT_STREQ(gAnswerString, "Please, pick a N or C atom of an amino-acid.");
    EXPECT_EQ(gWait4AtomSelection, 0);
    Pick(&DoAddAA, 10, 2);
    EXPECT_STREQ(gAnswerString, "No chain end here: pick the C of a last residue.");
    EXPECT_EQ(gWait4AtomSelection, 0);
    EXPECT_EQ(L.nbGroups, count);

    headless::AnswerPopUp(kTrpItem);
    Pick(&DoAddAA, 75, 2);
    EXPECT_EQ(gWait4AtomSelection, kNoPick) << "the tool leaves";
    ASSERT_EQ(L.nbGroups, count + 1);
    EXPECT_EQ(std::string(L.groups[76]->name), "TRP");
    EXPECT_EQ(gMutateInProgress, 0);
    EXPECT_EQ(UndoCode, kUndoStructureEdit);
    EXPECT_LAYER_CONSISTENT(layer_);
    DoBiDoUndo();
    EXPECT_EQ(L.nbGroups, count);
    EXPECT_EQ(LayerText(layer_), before) << "undo takes the residue back";
}

// The pop-up dismissed: nothing is added and the tool leaves.
TEST_F(BuildToolsTest, DismissedPopUpAddsNothing) {
    const std::string before = LayerText(layer_);
    DoAddAA();
    headless::AnswerPopUp(0);
    Pick(&DoAddAA, 0, 0);
    EXPECT_EQ(gWait4AtomSelection, kNoPick);
    EXPECT_EQ(LayerText(layer_), before);
}

// A mutation pending elsewhere is settled by its question first; Esc (the question's cancel)
// puts that residue back, then the residue is added.
TEST_F(BuildToolsTest, PendingMutationIsSettledFirst) {
    const u16 g = 43; // Ile 44
    const std::string before = LayerText(layer_);
    gMutation.layer = layer_;
    gMutation.group = g;
    gMutation.kindBefore = PDB[layer_].groups[g]->kind;
    gMutation.targetLetter = 'W';
    gMutation.requestedRotamer = kBestRotamer;
    MutateSidechain('W', kBestRotamer);
    ASSERT_EQ(gMutateInProgress, 1);
    DoAddAA();
    headless::AnswerAlertCancel(197);
    headless::AnswerPopUp(1); // Ala
    Pick(&DoAddAA, 0, 0);
    EXPECT_EQ(gMutateInProgress, 0);
    EXPECT_EQ(std::string(PDB[layer_].groups[g + 1]->name), "ILE") << "the mutation cancelled";
    EXPECT_EQ(std::string(PDB[layer_].groups[0]->name), "ALA");
    DoBiDoUndo();
    EXPECT_EQ(LayerText(layer_), before);
}

TEST_F(BuildToolsTest, AddWaterAndUndo) {
    LayerRecord &L = PDB[layer_];
    const u16 count = L.nbGroups;
    const std::string before = LayerText(layer_);
    DoAddWater();
    EXPECT_STREQ(gCommunicationString, "Pick one atom (or hit 'esc')");
    Pick(&DoAddWater, 62, 8); // Lys 63 NZ
    EXPECT_EQ(gWait4AtomSelection, kNoPick);
    ASSERT_EQ(L.nbGroups, count + 1);
    EXPECT_EQ(std::string(L.groups[count]->name), "HOH");
    EXPECT_LAYER_CONSISTENT(layer_);
    DoBiDoUndo();
    EXPECT_EQ(LayerText(layer_), before);
}

} // namespace
} // namespace ormex
