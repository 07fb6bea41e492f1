// Quitting on a signal: after SIGTERM, SIGINT or SIGHUP every wait answers the quit request
// (never queued, so no flush loses it) without sleeping, every modal question answers at
// once with its cancel answer, Delay returns and the button reads as up. The modal
// sessions are counted.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace ormex {
namespace {

class QuitSignalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        ClearQuitSignal();
        InstallQuitSignalHandlers();
    }
    void TearDown() override {
        ClearQuitSignal();
        for (int s : {SIGTERM, SIGINT, SIGHUP})
            std::signal(s, SIG_DFL);
        headless::ResetHeadless();
    }
};

TEST_F(QuitSignalTest, EachQuitSignalTurnsTheWaitsIntoAQuitRequest) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        ClearQuitSignal();
        EventRecord e;
        EXPECT_FALSE(WaitNextEvent(kEveryEvent, &e, 10)) << sig;
        ASSERT_EQ(std::raise(sig), 0);
        ASSERT_TRUE(QuitSignalPending()) << sig;
        EXPECT_EQ(QuitSignalNumber(), sig);
        const u32 before = TickCount();
        ASSERT_TRUE(WaitNextEvent(kEveryEvent, &e, 600)) << sig;
        EXPECT_EQ(e.what, kHighLevelEvent);
        EXPECT_EQ(e.message, static_cast<u32>(kAEQuitApplication));
        EXPECT_EQ(TickCount(), before) << "no sleep once a quit is asked for";
        // The request is never queued: a flush cannot lose it, the next wait has it again.
        FlushEvents(kEveryEvent);
        ASSERT_TRUE(WaitNextEvent(kEveryEvent, &e, 600));
        EXPECT_EQ(e.message, static_cast<u32>(kAEQuitApplication));
        // A wait for other kinds does not sleep either.
        EXPECT_FALSE(WaitNextEvent(EventMask(kKeyDown), &e, 600));
        EXPECT_EQ(TickCount(), before);
    }
}

TEST_F(QuitSignalTest, ModalQuestionsAnswerAtOnceWithTheirCancelAnswer) {
    std::raise(SIGTERM);
    AlertSpec question;
    question.number = 196;
    question.params[0] = "Save changes?";
    question.buttons = {"Yes", "No"};
    question.defaultItem = 1;
    question.cancelItem = 2;
    EXPECT_EQ(RunAlert(question), 2);
    EXPECT_TRUE(headless::Messages().empty()) << "the question is not shown";
    // A note shows nothing either, but is said where a run says what it stopped (why a job
    // ended before the signal could stop it: a bound, a refusal), and counted; once the signal
    // has stopped work, the stop is what is said.
    AlertSpec note;
    note.params[0] = "A note";
    const u32 notes = NotesSaidAfterQuit();
    EXPECT_EQ(RunAlert(note), 1);
    EXPECT_EQ(headless::Messages(), std::vector<std::string>{"A note"});
    EXPECT_EQ(NotesSaidAfterQuit(), notes + 1);
    NoteStoppedByQuitSignal();
    EXPECT_EQ(RunAlert(note), 1);
    EXPECT_EQ(headless::Messages().size(), 1u);
    EXPECT_EQ(NotesSaidAfterQuit(), notes + 1);

    DialogSpec spec;
    spec.number = 150;
    spec.items = {DialogItemSpec(kButtonDialogItem, Rect{160, 200, 180, 280}, "OK"),
                  DialogItemSpec(kButtonDialogItem, Rect{160, 100, 180, 180}, "Cancel")};
    DialogRef d = NewDialog(spec);
    ShowDialog(d);
    i16 hit = 0;
    ModalDialog(nullptr, &hit);
    EXPECT_EQ(hit, 2);
    DisposeDialog(d);

    std::string path = "unchanged";
    EXPECT_FALSE(ChooseFileToOpen("Open", &path));
    EXPECT_FALSE(ChooseFileToSave("Save", "x.pdb", &path));
    EXPECT_EQ(path, "unchanged");
    RGBColor out{1, 2, 3};
    EXPECT_FALSE(GetColor(Point{-1, -1}, "Colour", RGBColor{0, 0, 0}, &out));
    MenuRef menu = NewMenu(300, "Pop");
    AppendMenuItem(menu, "one");
    EXPECT_EQ(PopUpMenuSelect(menu, 10, 10, 1), 0u);
    DeleteMenu(300);
    // None of them took a scripted answer or counted as unforeseen.
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(QuitSignalTest, DelayReturnsAndTheButtonReadsAsUp) {
    WindowSpec spec;
    spec.title = "w";
    spec.bounds = Rect{50, 50, 250, 350};
    spec.visible = true;
    WindowRef w = NewWindow(spec);
    headless::QueueClick(w, Point{10, 10}, 0, kPrimaryButton, 500);
    EventRecord e;
    ASSERT_TRUE(WaitNextEvent(EventMask(kMouseDown), &e, 10));
    EXPECT_TRUE(StillDown());
    EXPECT_TRUE(Button());
    std::raise(SIGINT);
    EXPECT_FALSE(StillDown()) << "a tracking loop ends";
    EXPECT_FALSE(Button());
    const u32 before = TickCount();
    Delay(600);
    EXPECT_EQ(TickCount(), before);
    DisposeWindow(w);
}

TEST_F(QuitSignalTest, ModalSessionsAreCounted) {
    const u32 start = ModalSessionsBegun();
    AlertSpec note;
    note.params[0] = "A note";
    RunAlert(note);
    EXPECT_EQ(ModalSessionsBegun(), start + 1);
    headless::AnswerOpenFile("");
    std::string path;
    ChooseFileToOpen("Open", &path);
    EXPECT_EQ(ModalSessionsBegun(), start + 2);
    EventRecord e;
    WaitNextEvent(kEveryEvent, &e, 5);
    EXPECT_EQ(ModalSessionsBegun(), start + 2) << "a plain wait is no modal session";
}

} // namespace
} // namespace ormex
