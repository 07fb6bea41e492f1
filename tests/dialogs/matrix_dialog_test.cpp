// The matrix dialog (155): the lines x' = M p + t show the transpose of the rotation rows,
// a proposed translation put into the centre row comes back as the translation, and a
// matrix accepted once reopens with no translation proposed; Cancel changes nothing.
#include <gtest/gtest.h>

#include <vector>

#include "dialogs/matrix_dialog.h"
#include "model/transform.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex {
namespace {

using headless::DialogStep;

class MatrixDialogTest : public StartStateTest {
  protected:
    void TearDown() override {
        EXPECT_TRUE(headless::Failures().empty());
        StartStateTest::TearDown();
    }
};

TEST_F(MatrixDialogTest, TheLinesAreTheTransposeAndTheProposedTranslationIsKept) {
    LoadIndentityMatrix53(gTransformMatrix);
    gTransformMatrix[3][0] = 10, gTransformMatrix[3][1] = 20, gTransformMatrix[3][2] = 30;
    // x' = M p with M turning x onto y: first line 0 -1 0, second 1 0 0, third 0 0 1.
    const char *m[9] = {"0", "-1", "0", "1", "0", "0", "0", "0", "1"};
    std::vector<DialogStep> steps;
    for (i16 k = 0; k < 9; ++k)
        steps.push_back(DialogStep::SetText(static_cast<i16>(4 + k), m[k]));
    steps.push_back(DialogStep::Hit(1));
    headless::AnswerDialog(kMatrixTransformDialog, steps);
    ASSERT_EQ(DoApplyMatrixTransform(), 0u);
    // Rotation rows hold M transposed: a row vector p R is M p.
    EXPECT_EQ(gTransformMatrix[0][1], 1.0);
    EXPECT_EQ(gTransformMatrix[1][0], -1.0);
    EXPECT_EQ(gTransformMatrix[2][2], 1.0);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(gTransformMatrix[3][k], 0.0);
    EXPECT_EQ(gTransformMatrix[4][0], 10.0);
    EXPECT_EQ(gTransformMatrix[4][1], 20.0);
    EXPECT_EQ(gTransformMatrix[4][2], 30.0);
    // Reopened: items 13 to 15 come from the centre row, now zero.
    headless::AnswerDialog(kMatrixTransformDialog, {DialogStep::Hit(1)});
    ASSERT_EQ(DoApplyMatrixTransform(), 0u);
    EXPECT_EQ(gTransformMatrix[4][0], 0.0);
    EXPECT_EQ(gTransformMatrix[0][1], 1.0);
}

TEST_F(MatrixDialogTest, CancelChangesNothing) {
    LoadIndentityMatrix53(gTransformMatrix);
    gMatrixTransformAllLayers = 0;
    headless::AnswerDialog(kMatrixTransformDialog,
                           {DialogStep::SetText(4, "5"), DialogStep::Hit(16), DialogStep::Hit(2)});
    EXPECT_EQ(DoApplyMatrixTransform(), 1u);
    EXPECT_EQ(gTransformMatrix[0][0], 1.0);
    EXPECT_EQ(gMatrixTransformAllLayers, 0);
}

} // namespace
} // namespace ormex
