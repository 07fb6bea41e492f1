// Replay files: each command becomes the events and answers it names; bad lines are
// reported with their number.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace ormex {
namespace {

// Each test starts from a reset headless state, so events, queued answers and failures of an
// earlier test cannot be counted in it. A test loads a script as text, takes the events out with
// Drain where it needs them, and then looks at the events, the pending answers or the list of
// failures.
class Replay : public ::testing::Test {
  protected:
    void SetUp() override {
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
    }
    // Takes events the way a program would, through WaitNextEvent, and keeps them in order.
    // Activate and update events are left out because they come from the windows and not from the
    // script, and would shift the indexes the tests use.
    std::vector<EventRecord> Drain() {
        std::vector<EventRecord> out;
        EventRecord e;
        // An ended script is not enough to stop, since its last command may have left events
        // waiting: a click gives a press and a release. The bound of 200 turns ends the test when
        // a script never finishes.
        for (int i = 0; i < 200 && !(headless::ScriptDone() && !EventAvail(kEveryEvent, nullptr));
             ++i)
            if (WaitNextEvent(kEveryEvent, &e, 1000) && e.what != kActivateEvt &&
                e.what != kUpdateEvt)
                out.push_back(e);
        return out;
    }
};

TEST_F(Replay, EventsComeAtTheirTimes) {
    WindowSpec s;
    s.title = "Control Panel";
    s.bounds = {40, 400, 440, 600};
    s.visible = true;
    // The window must be open before the events are taken, as the script finds it by its title and
    // as the front window.
    NewWindow(s);
    std::string error;
    ASSERT_TRUE(headless::LoadReplayText(R"(# a comment
wait 30
menu 129 1 shift
key return
key q cmd+shift
click "Control Panel" 20 100 option right double
drag front 0 0 10 0 2
open /tmp/a.pdb "/tmp/b c.pdb"
quit
)",
                                         &error))
        << error;
    std::vector<EventRecord> ev = Drain();
    // One event for the menu, two for each key, two for the click, four for the drag (press, two
    // moves, release), one for open and one for quit: 1 + 2 + 2 + 2 + 4 + 1 + 1 = 13.
    ASSERT_EQ(ev.size(), 13u);
    EXPECT_EQ(ev[0].what, kMenuCommand);
    EXPECT_EQ(ev[0].when, 30u);
    // The menu number is in the high 16 bits and the item in the low ones, so menu 129 item 1 is
    // 8454145.
    EXPECT_EQ(ev[0].message, (129u << 16) | 1);
    EXPECT_EQ(ev[0].modifiers, kShiftKey);
    EXPECT_EQ(ev[1].what, kKeyDown);
    EXPECT_EQ(ev[1].message & 0xFF, kReturnCharCode);
    EXPECT_EQ(ev[3].what, kKeyDown);
    EXPECT_EQ(ev[3].message & 0xFF, 'Q'); // Shift makes the letter upper case
    EXPECT_EQ(ev[3].modifiers, kCmdKey | kShiftKey);
    EXPECT_EQ(ev[5].what, kMouseDown);
    EXPECT_EQ(ev[5].button, kSecondaryButton);
    EXPECT_EQ(ev[5].clickCount, 2);
    EXPECT_EQ(ev[5].modifiers, kOptionKey);
    // The script gives h 20 and v 100 inside the window, whose left is 400 and top 40, so the
    // screen position is 420, 140.
    EXPECT_EQ(ev[5].where.h, 420);
    EXPECT_EQ(ev[5].where.v, 140);
    EXPECT_EQ(ev[6].what, kMouseUp);
    EXPECT_EQ(ev[7].what, kMouseDown);
    EXPECT_EQ(ev[8].what, kMouseDragged);
    EXPECT_EQ(ev[9].what, kMouseDragged);
    EXPECT_EQ(ev[10].what, kMouseUp);
    EXPECT_EQ(ev[10].local.h, 10);
    EXPECT_EQ(ev[11].message, kAEOpenDocuments);
    // The list can still be read after the quit event has been taken. The quotes keep the path
    // with a space as one document.
    EXPECT_EQ(GetEventDocuments(), (std::vector<std::string>{"/tmp/a.pdb", "/tmp/b c.pdb"}));
    EXPECT_EQ(ev[12].message, kAEQuitApplication);
    EXPECT_TRUE(headless::Failures().empty());
}

// A missing window is no error of the text: loading succeeds, and the failures are looked at once
// the events have been played.
TEST_F(Replay, AnEventForAWindowThatIsNotOpenFails) {
    std::string error;
    ASSERT_TRUE(headless::LoadReplayText("click \"Alignment\" 5 5\n", &error));
    Drain();
    ASSERT_EQ(headless::Failures().size(), 2u); // the press and the release
    EXPECT_NE(headless::Failures()[0].find("replay line 1: no window \"Alignment\""),
              std::string::npos);
}

// Answers stay pending in the order of their lines, each with its line number. A dialog answer for
// "any" is listed with number 0.
TEST_F(Replay, AnswersAreQueued) {
    std::string error;
    ASSERT_TRUE(
        headless::LoadReplayText("answer alert 2 196\n"
                                 "answer dialog any set 4 \"a \\\"b\\\"\" value 5 1 key esc\n"
                                 "answer open cancel\n"
                                 "answer save \"cancel\"\n"
                                 "answer color 1 2 3\n"
                                 "answer color cancel\n"
                                 "answer popup 3\n",
                                 &error))
        << error;
    ASSERT_TRUE(error.empty());
    std::vector<std::string> pending = headless::PendingAnswers();
    ASSERT_EQ(pending.size(), 7u);
    EXPECT_EQ(pending[0], "answer alert 2 (replay line 1)");
    EXPECT_EQ(pending[1], "answer dialog 0 (replay line 2)");
    EXPECT_EQ(pending[2], "answer open cancel (replay line 3)");
    EXPECT_EQ(pending[3], "answer save \"cancel\" (replay line 4)"); // a file named cancel
    EXPECT_EQ(pending[4], "answer color 1 2 3 (replay line 5)");
    EXPECT_EQ(pending[5], "answer color cancel (replay line 6)");
    EXPECT_EQ(pending[6], "answer popup 3 (replay line 7)");
}

TEST_F(Replay, BadLinesAreNamed) {
    struct Case {
        const char *text;
        const char *error;
    } cases[] = {
        {"wait x\n", "replay line 1: \"x\" is not a number (ticks)"},
        {"\n\nfly 3\n", "replay line 3: \"fly\" is not a replay command"},
        {"menu 129\n", "replay line 1: something is missing at the end"},
        {"key q cmd+hyper\n", "replay line 1: \"cmd+hyper\" is not understood here"},
        {"key qq\n", "replay line 1: \"qq\" is not a key"},
        {"click front 1 2 3\n", "replay line 1: \"3\" is not understood here"},
        {"answer dialog 130 set 4 \"x\"\n", "replay line 1: a dialog answer needs a hit or a key"},
        {"answer color 1 2 70000\n", "replay line 1: colour components go from 0 to 65535"},
        {"answer maybe 1\n", "replay line 1: \"maybe\" is not an answer kind"},
        {"quit now\n", "replay line 1: \"now\" is too much on this line"},
        {"key \"q\n", "replay line 1: a quoted text is not closed"},
        {"open\n", "replay line 1: open needs at least one file"},
    };
    for (const Case &c : cases) {
        // SetUp runs once for the whole table, so each case needs its own reset.
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        std::string error;
        EXPECT_FALSE(headless::LoadReplayText(c.text, &error)) << c.text;
        // Searching backwards from position 0 can only match at the start, so the message may go
        // on after the expected text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error;
    }
}

TEST_F(Replay, AMissingFileIsReported) {
    std::string error;
    EXPECT_FALSE(headless::LoadReplayFile("/nonexistent/replay.txt", &error));
    // The reason is taken from the C library, so the test does not depend on how a platform words
    // it.
    EXPECT_EQ(error, std::string("cannot read the replay file /nonexistent/replay.txt: ") +
                         std::strerror(ENOENT));
}

} // namespace
} // namespace ormex
