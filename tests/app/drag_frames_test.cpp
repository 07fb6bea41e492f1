// The graphic window's mouse through the loop's dispatch: a drag draws one frame per step
// (the idle pass does not draw the step's frame again), a note shown by a motion ends the
// press (its release is lost to the note on the desktop), and the wheel zooms by the step
// of a zoom drag.
#include <string>
#include <vector>

#include "app/events.h"
#include "app/idle.h"
#include "app/motion.h"
#include "app/window_records.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "frame_fixture.h"

namespace ormex {
namespace {

struct Call {
    std::string what;
    i32 phase, dx, dy;
};
std::vector<Call> gCalls;
int gFrames = 0; // frames drawn: by the motion's steps and by the idle pass
bool gNoteAtBegin = false;
bool gPick = false;
int gPicks = 0;

// A step draws its frame as the view's motion routines do: gBusy cleared, then the frame.
void Rot(i32 p, i32 dx, i32 dy, u32, u32, u32) {
    gCalls.push_back({"rotate", p, dx, dy});
    if (p == 1 && gNoteAtBegin)
        ShowMessage("Nothing has been selected. Only Selected Groups are transformed", 0);
    if (p == 0) {
        gBusy = 0;
        ++gFrames;
    }
}
void Trans(i32 p, i32 dx, i32 dy, u32, u32, u32) {
    gCalls.push_back({"translate", p, dx, dy});
}
void Zoom(i32 p, i32 dx, i32 dy) {
    gCalls.push_back({"zoom", p, dx, dy});
    if (p == 0) {
        gBusy = 0;
        ++gFrames;
    }
}
void Slab(i32 p, i32 dx, i32 dy) {
    gCalls.push_back({"slab", p, dx, dy});
}
bool NoTorsion(i32) {
    return false;
}
void Select(u32, u16, u16, u32) {
    ++gPicks;
}
void Hover(i32, i32) {}
bool Pending() {
    return gPick;
}
bool NoTool() {
    return false;
}
void IdleFrame() {
    ++gFrames;
}

class DragFramesTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        gCalls.clear();
        gFrames = 0;
        gNoteAtBegin = false;
        gPick = false;
        gPicks = 0;
        gMotionHooks =
            MotionHooks{Rot, Trans, Zoom, Slab, NoTorsion, Select, Hover, Pending, NoTool};
        for (RedrawConsumer &c : gRedrawConsumers)
            if (c.bit == kRedrawGraphic) c.draw = IdleFrame;
        WindowSpec spec;
        spec.title = "view";
        spec.bounds = Rect{100, 100, 500, 700};
        spec.visible = true;
        GraphicWind.window = NewWindow(spec);
        GraphicWind.content = Rect{0, 0, 400, 600};
        CurTool = 3; // the palette's rotation
        FlushEvents(kEveryEvent);
    }
    void TearDown() override {
        ResetRedrawConsumers();
        FrameTest::TearDown();
    }
    // One mouse event of the graphic window, dispatched as the loop does (idle pass first).
    static void Send(u16 what, i16 h, i16 v, u32 when, u16 button = kPrimaryButton,
                     u32 message = 0) {
        EventRecord e;
        e.what = what;
        e.window = GraphicWind.window;
        e.local = {h, v};
        e.where = {static_cast<i16>(h + 100), static_cast<i16>(v + 100)};
        e.part = kInContent;
        e.button = button;
        e.when = when;
        e.message = message;
        DispatchEvent(e);
    }
    static void Idle(u32 when) { Send(kNullEvent, 0, 0, when); }
};

TEST_F(DragFramesTest, EachDragStepDrawsOneFrame) {
    Send(kMouseDown, 100, 100, 10);
    // Drags are allowed 20 ticks after the press; the first step begins the rotation and
    // makes its move.
    const i16 xs[] = {110, 120, 130, 140, 150};
    u32 t = 40;
    for (i16 x : xs) {
        Send(kMouseDragged, x, 100, t++);
        Idle(t++); // null events between the drag events, as the loop gets them
    }
    // Five steps: five frames, one each; the idle passes drew none of them again.
    EXPECT_EQ(gFrames, 5);
    EXPECT_EQ(gBusy, 1u) << "the drag holds the deferred redraws back";
    Send(kMouseUp, 150, 100, t++);
    Idle(t++);
    EXPECT_EQ(gFrames, 6) << "the release draws the final frame once";
    EXPECT_EQ(gBusy, 0u);
    ASSERT_FALSE(gCalls.empty());
    EXPECT_EQ(gCalls.back().phase, 2);
}

TEST_F(DragFramesTest, ANoteShownByTheMotionEndsThePress) {
    gNoteAtBegin = true;
    gPick = true; // a release would pick an atom, were it taken as a click
    CurTool = 3;
    Send(kMouseDown, 100, 100, 10);
    Send(kMouseDragged, 110, 100, 40);
    // The note was shown at the begin call; the motion ended at once: end phase, gBusy
    // cleared, idle, and nothing held down.
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[0].phase, 1);
    EXPECT_EQ(gCalls[1].phase, 2);
    EXPECT_EQ(gMotion.state, 3);
    EXPECT_EQ(gBusy, 0u);
    EXPECT_EQ(gMotion.ldown, 0u);
    // Later drag events of the ended press move nothing; its release picks nothing.
    Send(kMouseDragged, 130, 100, 70);
    Send(kMouseUp, 130, 100, 71);
    EXPECT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gPicks, 0);
    // The next press works as usual.
    gNoteAtBegin = false;
    Send(kMouseDown, 100, 100, 200);
    Send(kMouseDragged, 110, 100, 230);
    Send(kMouseDragged, 120, 100, 231);
    Send(kMouseUp, 120, 100, 232);
    ASSERT_EQ(gCalls.size(), 6u);
    EXPECT_EQ(gCalls[2].phase, 1);
    EXPECT_EQ(gCalls[3].phase, 0);
    EXPECT_EQ(gCalls[4].phase, 0);
    EXPECT_EQ(gCalls[5].phase, 2);
}

// A press and one motion soon after it, then nothing until the button comes up: the loop's
// null events (and the release itself) serve the held motion once its time has come, so the
// view turns by that motion and the release ends a drag, not a click.
TEST_F(DragFramesTest, AMotionSoonAfterThePressIsFollowedWhenItsTimeComes) {
    gPick = true;
    Send(kMouseDown, 100, 100, 10);
    Send(kMouseDragged, 112, 100, 12);
    Idle(20);
    EXPECT_TRUE(gCalls.empty()) << "still within the 20 ticks after the press";
    Idle(30);
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[1].phase, 0);
    EXPECT_EQ(gCalls[1].dx, 12);
    EXPECT_EQ(gFrames, 1);
    Send(kMouseUp, 112, 100, 40);
    EXPECT_EQ(gCalls.back().phase, 2);
    EXPECT_EQ(gPicks, 0);
    // With no null event in between, the release itself is the first event after the wait.
    gCalls.clear();
    Send(kMouseDown, 100, 100, 100);
    Send(kMouseDragged, 100, 130, 101);
    Send(kMouseUp, 100, 130, 140);
    ASSERT_EQ(gCalls.size(), 3u);
    EXPECT_EQ(gCalls[1].dy, 30);
    EXPECT_EQ(gCalls[2].phase, 2);
    EXPECT_EQ(gPicks, 0);
}

TEST_F(DragFramesTest, TheWheelZoomsByTheStepOfAZoomDrag) {
    struct Case {
        i32 notches; // > 0 towards the user
        i32 dy;      // the zoom drag's step: down zooms in
    };
    for (const Case c : {Case{-1, 10}, Case{1, -10}, Case{-3, 30}, Case{2, -20}}) {
        gCalls.clear();
        Send(kMouseWheel, 100, 100, 10, 0, static_cast<u32>(c.notches));
        ASSERT_EQ(gCalls.size(), 3u) << c.notches;
        EXPECT_EQ(gCalls[0].what, "zoom");
        EXPECT_EQ(gCalls[0].phase, 1);
        EXPECT_EQ(gCalls[1].phase, 0);
        EXPECT_EQ(gCalls[1].dx, 0);
        EXPECT_EQ(gCalls[1].dy, c.dy) << c.notches;
        EXPECT_EQ(gCalls[2].phase, 2);
        EXPECT_EQ(gBusy, 0u);
        EXPECT_TRUE(gMustRedrawWindow & kRedrawGraphic);
        EXPECT_EQ(CurTool, 3) << "the palette's tool stays";
    }
    // Not in the middle of a drag.
    Send(kMouseDown, 100, 100, 20);
    Send(kMouseDragged, 110, 100, 50);
    gCalls.clear();
    Send(kMouseWheel, 110, 100, 51, 0, static_cast<u32>(-1));
    EXPECT_TRUE(gCalls.empty());
}

} // namespace
} // namespace ormex
