// The progress window: its text and bar, relabelling, transfers, stopping with Esc or
// Command-period, nesting, and a total of 0 or less.
#include <gtest/gtest.h>

#include <string>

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

} // namespace
} // namespace ormex
