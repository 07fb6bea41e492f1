// Dialog 156, the model builder's loop options: the boxes show the two settings, a hit on a
// box toggles it, OK keeps the boxes and Cancel (or Escape) keeps the settings as they were.
#include <gtest/gtest.h>

#include "dialogs/dialog.h"
#include "dialogs/model_build_dialog.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex {
namespace {

using headless::DialogStep;

class ModelBuildDialogTest : public StartStateTest {
  protected:
    void TearDown() override {
        EXPECT_TRUE(headless::Failures().empty());
        StartStateTest::TearDown();
    }
};

TEST_F(ModelBuildDialogTest, OkKeepsTheToggledBoxesAndCancelNothing) {
    const struct {
        u8 deleted, inserted;
        std::vector<DialogStep> steps;
        i16 answer;
        u8 wantDeleted, wantInserted;
    } cases[] = {
        {0, 0, {DialogStep::Hit(4), DialogStep::Hit(1)}, 0, 1, 0},
        {1, 0, {DialogStep::Hit(4), DialogStep::Hit(5), DialogStep::Hit(1)}, 0, 0, 1},
        {1, 1, {DialogStep::Hit(1)}, 0, 1, 1},
        {1, 0, {DialogStep::Hit(4), DialogStep::Hit(5), DialogStep::Hit(2)}, 1, 1, 0},
        {0, 1, {DialogStep::Hit(5), DialogStep::Key(27)}, 1, 0, 1},
    };
    for (const auto &c : cases) {
        gBuildDeletetedLoopsModel = c.deleted;
        gBuildInsertedLoopsModel = c.inserted;
        headless::AnswerDialog(156, c.steps);
        EXPECT_EQ(DoBuildModelPrefsDlog(), c.answer);
        EXPECT_EQ(gBuildDeletetedLoopsModel, c.wantDeleted);
        EXPECT_EQ(gBuildInsertedLoopsModel, c.wantInserted);
    }
}

// The dialog's template is registered whenever it is missing, not once per process: after
// the templates were cleared the dialog still shows its boxes (it ran as a dialog without
// template, answered as cancelled, before).
TEST_F(ModelBuildDialogTest, TheTemplateComesBackAfterTheTemplatesWereCleared) {
    headless::AnswerDialog(156, {DialogStep::Hit(1)});
    ASSERT_EQ(DoBuildModelPrefsDlog(), 0);
    ClearDialogTemplates();
    gBuildDeletetedLoopsModel = 0;
    headless::AnswerDialog(156, {DialogStep::Hit(4), DialogStep::Hit(1)});
    EXPECT_EQ(DoBuildModelPrefsDlog(), 0);
    EXPECT_EQ(gBuildDeletetedLoopsModel, 1);
    EXPECT_NE(FindDialogTemplate(156), nullptr);
}

} // namespace
} // namespace ormex
