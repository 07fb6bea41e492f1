// The progress window: its text and bar, relabelling, transfers and counted combinations,
// stopping with Esc or Command-period, nesting, and a total of 0 or less.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "core/progress.h"
#include "core/reset.h"
#include "platform/headless/headless.h"
#include "start_state.h"

namespace ormex {
namespace {

class ProgressTest : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        static_cast<WindowRecord &>(ProgressBar) = WindowRecord{};
        ProgressBar.messageNumber = 0;
    }
    void TearDown() override {
        CloseProgressWindow();
        StartStateTest::TearDown();
    }
    static Canvas &C() { return *GetWindowCanvas(ProgressBar.window); }
    // Length of the painted bar on its middle row: it starts at x = 16, on the frame's
    // left edge, and runs on in black up to its end.
    static int BarLength() {
        i16 x = 17;
        while (x < 319 && C().GetPixel(x, 33) == 0x000000)
            ++x;
        return x == 17 ? 0 : x - 16;
    }
    static std::string LastText() {
        std::string t;
        for (const CanvasCall &call : C().Calls())
            if (call.op == "DrawString") t = call.text;
        return t;
    }
};

TEST_F(ProgressTest, OpensAtItsPlaceAndFillsTheBarStepByStep) {
    EXPECT_EQ(DoProgressDlog(24, 100, 0), 0);
    ASSERT_NE(ProgressBar.window, nullptr);
    EXPECT_EQ(GetWTitle(ProgressBar.window), "Completion");
    EXPECT_EQ(GetWindowBounds(ProgressBar.window), (Rect{100, 100, 150, 450}));
    EXPECT_EQ(BarLength(), 0);
    EXPECT_EQ(ProgressBar.messageNumber, 24);
    EXPECT_EQ(C().GetPixel(16, 25), 0x000000u); // the bar's frame
    EXPECT_EQ(DoProgressDlog(24, 100, 50), 0);
    EXPECT_EQ(BarLength(), 152);
    EXPECT_EQ(ProgressBar.barRect, (Rect{28, 16, 38, 168}));
    // A smaller count with the same message paints nothing new; the bar does not shrink.
    EXPECT_EQ(DoProgressDlog(24, 100, 10), 0);
    EXPECT_EQ(BarLength(), 152);
}

TEST_F(ProgressTest, ANewMessageErasesAndRestartsTheBar) {
    DoProgressDlog(24, 100, 50);
    C().SetRecording(true);
    EXPECT_EQ(DoProgressDlog(25, 10, 1), 0);
    EXPECT_EQ(LastText(), "Building Backbone...");
    EXPECT_EQ(BarLength(), 30);
}

TEST_F(ProgressTest, TransfersShowKilobytes) {
    char text[256];
    ProgressText(0, 2048000, 1024000, text);
    EXPECT_STREQ(text, "KBytes Downloaded: 1000 of 2000");
    ProgressText(0, 0, 5000, text);
    EXPECT_STREQ(text, "KBytes Downloaded: 4");
    ProgressText(24, 1, 1, text);
    EXPECT_STREQ(text, "Reconstructing Sidechains...");
    DoProgressDlog(0, 2048000, 1024000);
    EXPECT_EQ(BarLength(), 152);
}

// A search through combinations counts them in its text, in groups of three digits, and
// from 10^15 on as a power of ten (the text stays within the window's 350 pixels).
TEST_F(ProgressTest, ASearchThroughCombinationsCountsThemInItsText) {
    const struct {
        f64 total, done;
        const char *text;
    } cases[] = {
        {168, 1, "Combination 1 of 168"},
        {1000, 999, "Combination 999 of 1,000"},
        {1477423584, 48213, "Combination 48,213 of 1,477,423,584"}, // 1ubi, MET 1 to LYS 11
        {999999999999999, 123456789, "Combination 123,456,789 of 999,999,999,999,999"},
        {1e15, 1e15, "Combination 1.0e15 of 1.0e15"},
        {12157665459056928801.0, 7, "Combination 7 of 1.2e19"}, // 81^10
        {-5, -1, "Combination 0 of 0"},
    };
    for (const auto &c : cases) {
        char text[256];
        ProgressText(kCombinationsMessage, c.total, c.done, text);
        EXPECT_STREQ(text, c.text);
    }
}

// Its count changes at every update: the window is drawn afresh each time (the old count
// erased, not overdrawn), and the bar follows the count.
TEST_F(ProgressTest, ACountingTextIsDrawnAfreshAtEachUpdate) {
    EXPECT_EQ(DoProgressDlog(kCombinationsMessage, 1000, 400), 0);
    EXPECT_EQ(BarLength(), 121);
    C().SetRecording(true);
    EXPECT_EQ(DoProgressDlog(kCombinationsMessage, 1000, 999), 0);
    const std::vector<CanvasCall> &calls = C().Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].op, "EraseRect");
    EXPECT_EQ(calls[0].args, (std::vector<i32>{0, 0, kProgressHeight, kProgressWidth}));
    for (const CanvasCall &call : calls)
        EXPECT_TRUE(call.op != "DrawString" || call.text == "Combination 999 of 1,000")
            << call.text;
    EXPECT_EQ(BarLength(), 303);
}

// A count that reaches its total fills the bar to its end, whatever the total: 304 / 263 x
// 263 falls a rounding error short of 304 pixels (totals found by a scan of 1 to 5000).
TEST_F(ProgressTest, TheBarEndsFullWhenTheCountReachesItsTotal) {
    for (f64 total : {263.0, 293.0, 1117.0, 2209.0, 168.0}) {
        SCOPED_TRACE(total);
        EXPECT_EQ(DoProgressDlog(27, total, total - 1), 0);
        EXPECT_LT(ProgressBar.barRect.right, kProgressFrame.right);
        EXPECT_EQ(DoProgressDlog(27, total, total), 0);
        EXPECT_EQ(ProgressBar.barRect.right, kProgressFrame.right);
        CloseProgressWindow();
    }
}

TEST_F(ProgressTest, ATotalOfZeroOrLessDrawsNoBar) {
    for (f64 total : {0.0, -5.0}) {
        SCOPED_TRACE(total);
        EXPECT_EQ(DoProgressDlog(0, total, 5000), 0);
        EXPECT_EQ(BarLength(), 0);
        EXPECT_EQ(DoProgressDlog(32, total, 3), 0);
        EXPECT_EQ(BarLength(), 0);
        CloseProgressWindow();
    }
}

TEST_F(ProgressTest, EscOrCommandPeriodStopsBeforeAnythingIsDrawn) {
    headless::QueueKey(static_cast<char>(kEscapeCharCode));
    EXPECT_EQ(DoProgressDlog(5, 100, 10), 1);
    EXPECT_EQ(ProgressBar.window, nullptr);
    headless::QueueKey('.', kCmdKey);
    headless::AdvanceTicks(30); // the next call of the operation
    EXPECT_EQ(DoProgressDlog(5, 100, 10), 1);
}

TEST_F(ProgressTest, OtherKeysAreConsumedAndIgnoredOnePerCall) {
    headless::QueueKey('a');
    headless::QueueKey(static_cast<char>(kEscapeCharCode));
    EXPECT_EQ(DoProgressDlog(5, 100, 10), 0); // takes the 'a'
    headless::AdvanceTicks(30);
    EXPECT_EQ(DoProgressDlog(5, 100, 20), 1); // then the Esc
}

// A long operation following the calling protocol; `inner` runs nested in its middle.
int LongOperation(u16 message, int steps, void (*inner)()) {
    const bool opened = ProgressBar.window == nullptr;
    int stopped = 0;
    for (int i = 0; i <= steps && !stopped; ++i) {
        stopped = DoProgressDlog(message, steps, i);
        if (i == steps / 2 && inner) inner();
    }
    if (opened) CloseProgressWindow();
    return stopped;
}

WindowRef gSeenDuringInner = nullptr;
void Inner() {
    LongOperation(19, 4, nullptr);
    gSeenDuringInner = ProgressBar.window;
}

TEST_F(ProgressTest, ANestedOperationLeavesTheOuterWindowOpen) {
    gSeenDuringInner = nullptr;
    EXPECT_EQ(LongOperation(5, 10, Inner), 0);
    EXPECT_NE(gSeenDuringInner, nullptr);   // still open after the inner operation ended
    EXPECT_EQ(ProgressBar.window, nullptr); // closed by the operation that opened it
}

TEST_F(ProgressTest, ATransferStoppedByEscClosesTheWindow) {
    EXPECT_EQ(my_curl_progress_callback(nullptr, 4096, 1024, 0, 0), 0);
    ASSERT_NE(ProgressBar.window, nullptr);
    headless::QueueKey(static_cast<char>(kEscapeCharCode));
    headless::AdvanceTicks(30);
    EXPECT_EQ(my_curl_uploadprogress_callback(nullptr, 0, 0, 4096, 2048), 1);
    EXPECT_EQ(ProgressBar.window, nullptr);
}

// --- LongJob ---------------------------------------------------------------------------

i64 gNowMs = 0;
i64 FakeNow() {
    return gNowMs;
}

class LongJobTest : public ProgressTest {
  protected:
    void SetUp() override {
        ProgressTest::SetUp();
        gNowMs = 1000;
        SetLongJobClock(&FakeNow);
    }
    void TearDown() override {
        SetLongJobClock(nullptr);
        ClearQuitSignal();
        ProgressTest::TearDown();
    }
};

TEST_F(LongJobTest, TheWindowOpensAfterOneIntervalOfRealTimeAndUpdatesAtMostOnceAnInterval) {
    LongJob job(24);
    // The tick clock moves, the real clock does not: nothing is shown (short jobs never
    // show the window).
    headless::AdvanceTicks(600);
    EXPECT_FALSE(job.Cancelled(100, 10));
    EXPECT_EQ(ProgressBar.window, nullptr);
    gNowMs += kLongJobIntervalMs - 1;
    EXPECT_FALSE(job.Cancelled(100, 10));
    EXPECT_EQ(ProgressBar.window, nullptr);
    gNowMs += 1; // one interval after the start, whatever the tick clock says
    EXPECT_FALSE(job.Cancelled(100, 10));
    ASSERT_NE(ProgressBar.window, nullptr);
    EXPECT_EQ(ProgressBar.messageNumber, 24);
    EXPECT_EQ(BarLength(), 30);
    // Within the next interval the bar is not repainted; after it, it is.
    gNowMs += kLongJobIntervalMs / 2;
    EXPECT_FALSE(job.Cancelled(100, 50));
    EXPECT_EQ(BarLength(), 30);
    gNowMs += kLongJobIntervalMs / 2;
    EXPECT_FALSE(job.Cancelled(100, 50));
    EXPECT_EQ(BarLength(), 152);
    EXPECT_FALSE(job.Stopped());
}

TEST_F(LongJobTest, AQuitSignalStopsAtTheNextPollShownOrNot) {
    InstallQuitSignalHandlers();
    for (bool show : {true, false}) {
        SCOPED_TRACE(show);
        LongJob job(24, show);
        EXPECT_FALSE(job.Cancelled(100, 1));
        EXPECT_FALSE(job.QuitAsked());
        std::raise(SIGTERM);
        // No time has passed on either clock: the stop does not wait for an update.
        EXPECT_TRUE(job.Cancelled(100, 2));
        EXPECT_TRUE(job.Stopped());
        EXPECT_TRUE(job.QuitAsked());
        EXPECT_EQ(ProgressBar.window, nullptr); // nothing drawn on the way out
        // The run's exit status will say that the signal stopped work.
        EXPECT_TRUE(StoppedByQuitSignal());
        ClearQuitSignal();
    }
}

// A job that goes on to its end whatever is asked (a save: the unsaved layers are kept on
// the way out through it) polls with Progress: a quit signal does not count it as stopped
// work, and a quit of a program at rest ends it with status 0.
TEST_F(LongJobTest, AJobThatRunsToItsEndIsNoWorkAQuitSignalStopped) {
    InstallQuitSignalHandlers();
    std::raise(SIGTERM);
    {
        LongJob job(18);
        for (int g = 0; g < 10; ++g)
            job.Progress(10, g);
    }
    EXPECT_FALSE(StoppedByQuitSignal());
    EXPECT_TRUE(headless::Messages().empty());
    // A job that stops on the signal is.
    LongJob job(24);
    EXPECT_TRUE(job.Cancelled(10, 1));
    EXPECT_TRUE(StoppedByQuitSignal());
    EXPECT_FALSE(StopByQuitSignalSaid());
    // What was not done is said once, on the headless run's output.
    SayStoppedByQuitSignal("the job was not finished");
    EXPECT_TRUE(StopByQuitSignalSaid());
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_EQ(headless::Messages()[0], "Stopped by a quit signal: the job was not finished.");
}

TEST_F(LongJobTest, EscOrCommandPeriodStopsAtAnUpdateAndTheStopIsFinal) {
    const struct {
        char key;
        u16 modifiers;
        bool stops;
    } cases[] = {
        {static_cast<char>(kEscapeCharCode), 0, true}, {'.', kCmdKey, true}, {'a', 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        {
            LongJob job(5);
            headless::QueueKey(c.key, c.modifiers);
            headless::AdvanceTicks(30); // the key's time (the tick clock has no say in the pace)
            EXPECT_FALSE(job.Cancelled(10, 1)); // heard at the update only
            gNowMs += kLongJobIntervalMs;
            EXPECT_EQ(job.Cancelled(10, 2), c.stops);
            EXPECT_EQ(job.Stopped(), c.stops);
            EXPECT_FALSE(job.QuitAsked());
            EXPECT_EQ(job.Cancelled(10, 3), c.stops); // no new key, same answer
        }
        EXPECT_EQ(ProgressBar.window, nullptr);
    }
}

TEST_F(LongJobTest, AJobWithoutWindowHearsEscAtTheSamePaceWhenAsked) {
    LongJob job(5, LongJob::kKeysOnly);
    headless::QueueKey(static_cast<char>(kEscapeCharCode));
    EXPECT_FALSE(job.Cancelled(10, 1));
    gNowMs += kLongJobIntervalMs;
    EXPECT_TRUE(job.Cancelled(10, 2));
    EXPECT_EQ(ProgressBar.window, nullptr);
}

TEST_F(LongJobTest, ASilentJobNeverOpensTheWindowNorReadsKeys) {
    LongJob job(5, LongJob::kSilent);
    headless::QueueKey(static_cast<char>(kEscapeCharCode));
    for (int i = 0; i < 5; ++i) {
        gNowMs += kLongJobIntervalMs;
        EXPECT_FALSE(job.Cancelled(10, i));
    }
    EXPECT_EQ(ProgressBar.window, nullptr);
    EventRecord e;
    EXPECT_TRUE(EventAvail(EventMask(kKeyDown), &e)); // the key is left for the program
    WaitNextEvent(EventMask(kKeyDown), &e, 0);
}

// Esc taken by a job inside another (a computation that hears the keys inside a job whose
// window shows) stops the outer job at its next poll, before any update of its own: the user
// stopped the whole operation. A later operation starts afresh.
TEST_F(LongJobTest, EscHeardInsideAnotherJobStopsTheOuterOneToo) {
    {
        LongJob outer(5);
        {
            LongJob inner(19, LongJob::kKeysOnly);
            headless::QueueKey(static_cast<char>(kEscapeCharCode));
            headless::AdvanceTicks(30);
            gNowMs += kLongJobIntervalMs;
            EXPECT_TRUE(inner.Cancelled(4, 1));
        }
        EXPECT_TRUE(outer.Cancelled(10, 5)) << "the outer job went on after the Esc";
        EXPECT_FALSE(outer.QuitAsked());
    }
    LongJob next(5);
    gNowMs += kLongJobIntervalMs;
    EXPECT_FALSE(next.Cancelled(10, 1));
    CloseProgressWindow();
}

TEST_F(LongJobTest, TheOutermostJobOwnsTheWindow) {
    WindowRef seenAfterInner = nullptr;
    {
        LongJob outer(5);
        {
            // The inner job opens the window first (the outer one has not shown it yet)...
            LongJob inner(19);
            gNowMs += kLongJobIntervalMs;
            EXPECT_FALSE(inner.Cancelled(4, 1));
            ASSERT_NE(ProgressBar.window, nullptr);
            EXPECT_EQ(ProgressBar.messageNumber, 19);
        }
        // ...and leaves it to the outer one, which relabels it at its next update.
        seenAfterInner = ProgressBar.window;
        EXPECT_FALSE(outer.Cancelled(10, 5));
        EXPECT_EQ(ProgressBar.messageNumber, 5);
    }
    EXPECT_NE(seenAfterInner, nullptr);
    EXPECT_EQ(ProgressBar.window, nullptr);

    // A window an outside caller opened stays open after the job.
    DoProgressDlog(0, 100, 10);
    {
        LongJob job(5);
        gNowMs += kLongJobIntervalMs;
        EXPECT_FALSE(job.Cancelled(10, 5));
    }
    EXPECT_NE(ProgressBar.window, nullptr);
}

TEST_F(LongJobTest, ANewMessageShowsAtOnceInAnOpenWindow) {
    LongJob job(24);
    gNowMs += kLongJobIntervalMs;
    EXPECT_FALSE(job.Cancelled(100, 10));
    ASSERT_EQ(ProgressBar.messageNumber, 24);
    C().SetRecording(true);
    EXPECT_FALSE(job.Cancelled(25, 10, 1)); // no time has passed
    EXPECT_EQ(ProgressBar.messageNumber, 25);
    EXPECT_EQ(LastText(), "Building Backbone...");
}

} // namespace
} // namespace ormex
