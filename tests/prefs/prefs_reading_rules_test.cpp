// Preferences-file reading rules checked against the file format: the first line of the
// file is thrown away whatever it holds, and the whole-number line of the matching cut-off
// is read back as a real.
#include "prefs/prefs.h"
#include "prefs_test_util.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

namespace ormex {
namespace {

using test::JoinLines;
using test::ReadAll;
using test::SplitLines;
using test::WriteAll;

class PrefsReadingRules : public test::PrefsFixture {};

// The reader takes the first line (empty when the program wrote the file) without looking
// at it; the second line must be the 1.3 header.
TEST_F(PrefsReadingRules, FirstLineIsThrownAwayWhateverItHolds) {
    const std::string path = PathOf("p.prf");
    gLabelTextSize = 11;
    gRachaBlackBg = 0;
    ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
    auto lines = SplitLines(ReadAll(path));
    ASSERT_EQ(lines[0], "");
    lines[0] = "saved by hand on another machine";
    WriteAll(path, JoinLines(lines));
    gLabelTextSize = 9;
    gRachaBlackBg = 1;
    ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
    EXPECT_EQ(gLabelTextSize, 11); // section 1.3
    EXPECT_EQ(gRachaBlackBg, 0);   // section 2.0: every later section still follows
}

TEST_F(PrefsReadingRules, SecondLineMustStillBeTheHeader) {
    const std::string path = PathOf("p.prf");
    for (const std::string text :
         {"first\nsecond\nORMEX1.3 Preferences\n5000\n", "first\n5000\n"}) {
        SCOPED_TRACE(text);
        WriteAll(path, text);
        gDrawMaxLines = 777;
        EXPECT_EQ(ReadPrefs(path.c_str()), 1u);
        EXPECT_EQ(gDrawMaxLines, 777);
    }
}

// Section 2.0 line 5: written truncated to a whole number, read back as a real.
TEST_F(PrefsReadingRules, MatchingCutoffLineIsReadAsAReal) {
    const std::string path = PathOf("p.prf");
    ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
    auto lines = SplitLines(ReadAll(path));
    lines[LineIndex(lines, "ORMEX2.0", 5)] = "3.75";
    WriteAll(path, JoinLines(lines));
    ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
    EXPECT_DOUBLE_EQ(gSelectMatchingCutoff, 3.75);
}

} // namespace
} // namespace ormex
