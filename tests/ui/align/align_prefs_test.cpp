// Preferences > Alignments...: the cap on residues per line, the small font with its line
// heights, the selection colour stored on OK only, and a substitution matrix loaded at once
// (a file with a wrong header refused with the format note, its name kept).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "align/matrix.h"
#include "app/window_records.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "start_state.h"
#include "ui/align/align_prefs_dialog.h"
#include "ui/align/align_window_ui.h"

namespace ormex {
namespace {

using Step = headless::DialogStep;
using AlignPrefs = StartStateTest;

// Searches the headless back end's recorded messages for `part` as a substring, so a test can
// quote just a piece of the text; with no message recorded the result is false.
bool Shown(const std::string &part) {
    for (const std::string &m : headless::Messages())
        if (m.find(part) != std::string::npos) return true;
    return false;
}

TEST_F(AlignPrefs, ResiduesPerLineAreCappedAtFiveHundred) {
    const struct {
        const char *typed;
        u16 stored;
    } cases[] = {{"800", 500}, {"0", 0}, {"60", 60}, {"70000", 500}};
    // Each row runs the whole dialog again: 60 is stored as typed, 0 is accepted too, while 800
    // and 70000 (more than a u16 can hold) both end at 500.
    for (const auto &k : cases) {
        headless::AnswerDialog(kAlignPrefsDialog, {Step::SetText(8, k.typed), Step::Hit(1)});
        ASSERT_EQ(AlignPrefsDlog(), 0u) << k.typed;
        EXPECT_EQ(gNbAAperLine, k.stored) << k.typed;
    }
}

TEST_F(AlignPrefs, TheSmallFontSetsBothLineHeightsAndCancelKeepsEverything) {
    headless::AnswerDialog(kAlignPrefsDialog, {Step::Hit(33), Step::Hit(11), Step::Hit(2)});
    // Read before the dialog runs, because AnswerDialog only lines up the steps that
    // AlignPrefsDlog will play.
    const u8 dots = gAlignWithDots;
    EXPECT_EQ(AlignPrefsDlog(), 1u);
    EXPECT_EQ(gAlignWindFontSize, 12);
    EXPECT_EQ(gAlignWithDots, dots);
    // The same first hit on item 33, now ended with item 1 (return value 0) instead of item 2
    // (return value 1), so the changes are stored.
    headless::AnswerDialog(kAlignPrefsDialog, {Step::Hit(33), Step::Hit(29), Step::Hit(1)});
    EXPECT_EQ(AlignPrefsDlog(), 0u);
    EXPECT_EQ(gAlignWindFontSize, 8);
    EXPECT_EQ(gAlignWindowLineHeight, 8);
    EXPECT_EQ(gLayerWindowLineHeight, 8u);
    EXPECT_TRUE(gAlignWindowDrawStyle & 0x1);
}

TEST_F(AlignPrefs, TheSelectionColourIsStoredOnOkOnly) {
    const RGBColor before = gSelectWhiteBgColor;
    gAlignBlackBg = 0;
    headless::AnswerDialog(kAlignPrefsDialog, {Step::Hit(24), Step::Hit(2)});
    // The colour picker is answered with a colour even in the cancelled run, so only the dialog's
    // own Cancel can keep the old value.
    headless::AnswerColor(RGBColor{1000, 2000, 3000});
    EXPECT_EQ(AlignPrefsDlog(), 1u);
    EXPECT_EQ(gSelectWhiteBgColor.red, before.red);
    headless::AnswerDialog(kAlignPrefsDialog, {Step::Hit(24), Step::Hit(1)});
    headless::AnswerColor(RGBColor{1000, 2000, 3000});
    EXPECT_EQ(AlignPrefsDlog(), 0u);
    EXPECT_EQ(gSelectWhiteBgColor.red, 1000);
    EXPECT_EQ(gSelectWhiteBgColor.blue, 3000);
}

TEST_F(AlignPrefs, AMatrixWithAWrongHeaderIsRefusedAndTheNameKept) {
    const std::string path = ::testing::TempDir() + "/wrong_matrix.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // dialog opens the file.
    std::ofstream(path) << "# not a matrix\nX Y Z\n";
    std::snprintf(gAlignMatrixName, 32, "%s", "kept.txt");
    headless::AnswerDialog(kAlignPrefsDialog, {Step::Hit(25), Step::Hit(1)});
    headless::AnswerOpenFile(path);
    // A refused matrix does not fail the dialog: the following OK still returns 0.
    EXPECT_EQ(AlignPrefsDlog(), 0u);
    EXPECT_TRUE(Shown("Wrong Matrix Format. Check that matrix is similar to default.txt matrix."));
    EXPECT_STREQ(gAlignMatrixName, "kept.txt");
    EXPECT_TRUE(headless::Failures().empty());
}

} // namespace
} // namespace ormex
