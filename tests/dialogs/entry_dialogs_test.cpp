// The entry dialogs: a line of text cut to 96 characters, cancel leaving the values alone,
// the one-real dialog with its empty field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/reset.h"
#include "dialogs/entry_dialogs.h"
#include "platform/headless/headless.h"
#include "start_state.h"

namespace ormex {
namespace {

using headless::DialogStep;

class EntryDialogsTest : public StartStateTest {
  protected:
    // The failure list is read before the base class tears down, so a failed script step shows
    // even where the return codes match.
    void TearDown() override {
        EXPECT_TRUE(headless::Failures().empty());
        StartStateTest::TearDown();
    }
};

// The answer is queued before the call, which returns only once the dialog has ended. Of 150 typed
// characters 96 are kept, so a caller's buffer needs 97 bytes with the closing null.
TEST_F(EntryDialogsTest, ALongLineIsCutTo96Characters) {
    char buf[200] = "start";
    const std::string typed(150, 'x');
    headless::AnswerDialog(kGetStringDialog, {DialogStep::SetText(4, typed), DialogStep::Hit(1)});
    EXPECT_EQ(DoGetStringDlog(buf, "Title", "Prompt"), 0);
    EXPECT_EQ(std::strlen(buf), 96u);
}

TEST_F(EntryDialogsTest, CancelLeavesTheTextAlone) {
    char buf[200] = "start";
    headless::AnswerDialog(kGetStringDialog, {DialogStep::SetText(4, "other"), DialogStep::Hit(2)});
    EXPECT_EQ(DoGetStringDlog(buf, "Title", "Prompt"), 1);
    EXPECT_STREQ(buf, "start");
}

// One value runs through all three dialogs: OK stores -7.25, OK on an empty field stores 999.99,
// and Cancel returns 1 and leaves that 999.99. A return of 0 therefore does not mean that a number
// was typed.
TEST_F(EntryDialogsTest, TheRealDialogReadsItsFieldAndAnEmptyFieldGivesTheMarker) {
    f64 value = 2.5;
    headless::AnswerDialog(kGetRealDialog, {DialogStep::SetText(4, "-7.25"), DialogStep::Hit(1)});
    EXPECT_EQ(GetDBL_Dlog("Prompt", "Label", &value), 0);
    EXPECT_DOUBLE_EQ(value, -7.25);
    headless::AnswerDialog(kGetRealDialog, {DialogStep::SetText(4, ""), DialogStep::Hit(1)});
    EXPECT_EQ(GetDBL_Dlog("Prompt", "Label", &value), 0);
    EXPECT_DOUBLE_EQ(value, 999.99);
    headless::AnswerDialog(kGetRealDialog, {DialogStep::Hit(2)});
    EXPECT_EQ(GetDBL_Dlog("Prompt", "Label", &value), 1);
    EXPECT_DOUBLE_EQ(value, 999.99);
}

} // namespace
} // namespace ormex
