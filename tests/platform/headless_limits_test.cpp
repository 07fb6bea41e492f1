// The headless back end's limits: replay numbers out of range are refused with a
// clear message (a huge drag would otherwise queue billions of events), and a dialog's
// filter may ask a question while the dialog runs on its own scripted answer.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace ormex {
namespace {

class HeadlessLimits : public ::testing::Test {
  protected:
    void SetUp() override {
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
    }
};

TEST_F(HeadlessLimits, NumbersOutOfRangeAreRefused) {
    struct Case {
        const char *text;
        const char *error;
    } cases[] = {
        {"drag front 0 0 10 10 4000000000\n",
         "replay line 1: \"4000000000\" is out of range (ticks)"},
        {"wait 99999999999999999999\n",
         "replay line 1: \"99999999999999999999\" is out of range (ticks)"},
        {"wait 5000000000\n", "replay line 1: \"5000000000\" is out of range (ticks)"},
        {"menu 70000 1\n", "replay line 1: \"70000\" is out of range (menu id)"},
        {"click front 40000 2\n", "replay line 1: \"40000\" is out of range (h)"},
        {"click front 1 2 hold 99999999999\n",
         "replay line 1: \"99999999999\" is out of range (hold ticks)"},
        {"hold q 99999999999\n", "replay line 1: \"99999999999\" is out of range (ticks)"},
        {"answer popup 100000\n", "replay line 1: \"100000\" is out of range (item)"},
        {"answer dialog 140 value 4 70000 hit 1\n",
         "replay line 1: \"70000\" is out of range (value)"},
        {"answer dialog 99999 hit 1\n", "replay line 1: \"99999\" is not a dialog number"},
    };
    for (const Case &c : cases) {
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        std::string error;
        EXPECT_FALSE(headless::LoadReplayText(c.text, &error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " got: " << error;
    }
}

TEST_F(HeadlessLimits, LargestNumbersInRangeAreTaken) {
    std::string error;
    EXPECT_TRUE(headless::LoadReplayText(
        "menu 32767 1\nwait 100000\nclick front -32768 32767 hold 60\n", &error))
        << error;
}

// Every key name and modifier of a replay file gives the code the program's key handling
// expects (the numbers written out, not the program's constants).
TEST_F(HeadlessLimits, ReplayKeysGiveTheirCharacterCodesAndModifiers) {
    struct Case {
        const char *line;
        unsigned code;
        u16 mods;
    } cases[] = {
        {"key home", 0x01, 0},
        {"key enter", 0x03, 0},
        {"key end", 0x04, 0},
        {"key help", 0x05, 0},
        {"key backspace", 0x08, 0},
        {"key tab", 0x09, 0},
        {"key pageup", 0x0B, 0},
        {"key pagedown", 0x0C, 0},
        {"key return", 0x0D, 0},
        {"key esc", 0x1B, 0},
        {"key left", 0x1C, 0},
        {"key right", 0x1D, 0},
        {"key up", 0x1E, 0},
        {"key down", 0x1F, 0},
        {"key delete", 0x7F, 0},
        {"key space", 0x20, 0},
        {"key x cmd", 'x', 0x100},
        {"key x shift", 'X', 0x200},
        {"key x option", 'x', 0x800},
        {"key x control", 'x', 0x1000},
        {"key 5 cmd+shift+option+control", '5', 0x1B00},
    };
    for (const Case &c : cases) {
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        std::string error;
        ASSERT_TRUE(headless::LoadReplayText(std::string(c.line) + "\n", &error))
            << c.line << ": " << error;
        EventRecord e;
        bool got = false;
        for (int i = 0; i < 10 && !got; ++i)
            got = WaitNextEvent(EventMask(kKeyDown), &e, 5);
        ASSERT_TRUE(got) << c.line;
        EXPECT_EQ(e.message & 0xFF, c.code) << c.line;
        EXPECT_EQ(e.modifiers, c.mods) << c.line;
    }
}

// A folder given as the replay file is refused like a missing file, with the reason, not run
// as an empty replay that would end in success.
TEST_F(HeadlessLimits, AFolderIsNoReplayFile) {
    std::string error;
    EXPECT_FALSE(headless::LoadReplayFile(ORMEX_FIXTURES, &error));
    EXPECT_EQ(error, std::string("cannot read the replay file ") + ORMEX_FIXTURES +
                         ": not a regular file");
}

// A program that sleeps "for ever" (the largest sleep) still gets the next scripted event
// at its time: the virtual clock never wraps round and runs backwards.
TEST_F(HeadlessLimits, TheLongestSleepWakesForTheNextScriptedEvent) {
    headless::AdvanceTicks(5);
    headless::QueueWait(10);
    headless::QueueKey('a');
    EventRecord e;
    ASSERT_TRUE(WaitNextEvent(EventMask(kKeyDown), &e, 0xFFFFFFFFu));
    EXPECT_EQ(e.message & 0xFF, static_cast<u32>('a'));
    EXPECT_EQ(e.when, 15u);
    EXPECT_EQ(TickCount(), 15u);
}

DialogSpec TwoButtons() {
    DialogSpec d;
    d.number = 150;
    d.title = "Filter asks";
    d.cancelItem = 2;
    d.items = {
        {kButtonDialogItem, {60, 120, 80, 190}, "OK"},
        {kButtonDialogItem, {60, 20, 80, 90}, "Cancel"},
    };
    return d;
}

i16 gAnswer = 0;

// On Esc the filter asks whether to really cancel; "No" leaves the key unhandled.
bool AskingFilter(DialogRef, EventRecord *e, i16 *hit) {
    if (e->what != kKeyDown || (e->message & 0xFF) != kEscapeCharCode) return false;
    AlertSpec a;
    a.number = 201;
    a.kind = kCautionAlert;
    a.params[0] = "Really cancel?";
    a.buttons = {"Yes", "No"};
    gAnswer = RunAlert(a);
    if (gAnswer != 1) return false;
    *hit = 2;
    return true;
}

TEST_F(HeadlessLimits, AFilterMayAskAQuestionWhileTheDialogRuns) {
    using S = headless::DialogStep;
    // The dialog's answer, then the question's, then more answers behind them: taking
    // the question's answer must not disturb the dialog's, which is still in use.
    headless::AnswerDialog(150, {S::Key(kEscapeCharCode), S::Hit(1)});
    headless::AnswerAlert(2, 201);
    headless::AnswerPopUp(1);
    headless::AnswerPopUp(2);
    DialogRef d = NewDialog(TwoButtons());
    ShowDialog(d);
    i16 hit = 0;
    ModalDialog(AskingFilter, &hit); // Esc, "No", then the hit on OK
    EXPECT_EQ(gAnswer, 2);
    EXPECT_EQ(hit, 1);
    DisposeDialog(d);
    EXPECT_TRUE(headless::Failures().empty()) << headless::Failures()[0];
    EXPECT_EQ(headless::PendingAnswers(),
              (std::vector<std::string>{"answer popup 1 (script)", "answer popup 2 (script)"}));
}

} // namespace
} // namespace ormex
