// The graphic window's mouse state machine: drag delay, tool choice by buttons and Shift,
// release of one of two buttons, clicks that pick, tool restored at the end.
#include <string>
#include <vector>

#include "app/motion.h"
#include "core/redraw.h"
#include "frame_fixture.h"

namespace ormex {
namespace {

struct Call {
    std::string what;
    i32 phase, dx, dy;
};
std::vector<Call> gCalls;
bool gPick = false;
std::vector<std::pair<u16, u16>> gPicked;

void Rot(i32 p, i32 dx, i32 dy, u32, u32, u32) {
    gCalls.push_back({"rotate", p, dx, dy});
}
void Trans(i32 p, i32 dx, i32 dy, u32, u32, u32) {
    gCalls.push_back({"translate", p, dx, dy});
}
void Zoom(i32 p, i32 dx, i32 dy) {
    gCalls.push_back({"zoom", p, dx, dy});
}
void Slab(i32 p, i32 dx, i32 dy) {
    gCalls.push_back({"slab", p, dx, dy});
}
bool NoTorsion(i32) {
    return false;
}
void Select(u32, u16 h, u16 v, u32) {
    gPicked.push_back({h, v});
}
void Hover(i32, i32) {}
bool Pending() {
    return gPick;
}
bool NoTool() {
    return false;
}

class MotionTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        gCalls.clear();
        gPicked.clear();
        gPick = false;
        gMotionHooks =
            MotionHooks{Rot, Trans, Zoom, Slab, NoTorsion, Select, Hover, Pending, NoTool};
    }
    // A fresh drag state for the next case of a table: no drag, no call seen, not busy.
    static void FreshDrag() {
        ResetMotionState();
        gMotionHooks =
            MotionHooks{Rot, Trans, Zoom, Slab, NoTorsion, Select, Hover, Pending, NoTool};
        gCalls.clear();
        gBusy = 0;
    }
    static GraphicMouseEvent Ev(MouseKind k, MouseButton b, i32 h, i32 v, u32 t,
                                bool shift = false) {
        GraphicMouseEvent e;
        e.kind = k;
        e.button = b;
        e.h = h;
        e.v = v;
        e.localH = h - 10;
        e.localV = v - 20;
        e.ticks = t;
        e.shift = shift;
        return e;
    }
    static i32 Down(MouseButton b, i32 h, i32 v, u32 t, bool shift = false) {
        return HandleGraphicMouse(Ev(MouseKind::Down, b, h, v, t, shift));
    }
    static void Drag(i32 h, i32 v, u32 t) {
        HandleGraphicMouse(Ev(MouseKind::Dragged, MouseButton::None, h, v, t));
    }
    static void Up(MouseButton b, i32 h, i32 v, u32 t, bool otherDown = false) {
        GraphicMouseEvent e = Ev(MouseKind::Up, b, h, v, t);
        if (b == MouseButton::Primary)
            e.secondaryStillDown = otherDown;
        else
            e.primaryStillDown = otherDown;
        HandleGraphicMouse(e);
    }
};

TEST_F(MotionTest, DragsWaitTwentyTicksThenRotateWithThePaletteTool) {
    CurTool = 3;
    EXPECT_EQ(Down(MouseButton::Primary, 100, 100, 1000), kMouseHandled);
    Drag(110, 100, 1019); // too early: held back
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(gBusy, 0u);
    Drag(110, 105, 1020);
    Drag(115, 105, 1021);
    // The first step begins the rotation and turns it by its own offset from the press.
    ASSERT_EQ(gCalls.size(), 3u);
    EXPECT_EQ(gCalls[0].what, "rotate");
    EXPECT_EQ(gCalls[0].phase, 1);
    EXPECT_EQ(gCalls[1].phase, 0);
    EXPECT_EQ(gCalls[1].dx, 10);
    EXPECT_EQ(gCalls[1].dy, 5);
    EXPECT_EQ(gCalls[2].phase, 0);
    EXPECT_EQ(gCalls[2].dx, 5);
    EXPECT_EQ(gCalls[2].dy, 0);
    EXPECT_EQ(gBusy, 1u);
    Up(MouseButton::Primary, 115, 105, 1030);
    ASSERT_EQ(gCalls.size(), 4u);
    EXPECT_EQ(gCalls[3].phase, 2); // end phase, no offset
    EXPECT_EQ(gCalls[3].dx, 0);
    EXPECT_EQ(gBusy, 0u);
    EXPECT_EQ(gMotion.state, 3);
    EXPECT_TRUE(gMustRedrawWindow & kRedrawGraphic);
    // Drags are held back again for 20 ticks after the end.
    EXPECT_EQ(gMotion.DoNotMoveBeforeTime, 1050u);
}

// A press followed by one motion and nothing more (the pointer then rests, or the motions
// of a quick move arrived as one): the view turns by that motion, whether it came after
// the 20-tick wait or within it (then when the wait is over). A release within the wait
// is a click: the motion before it moves nothing.
TEST_F(MotionTest, ASingleMotionAfterThePressTurnsTheViewByItsOffset) {
    struct Case {
        const char *what;
        u32 motionAt; // ticks after the press
        i32 dx;
    } cases[] = {{"after the wait, 12 pixels", 30, 12},
                 {"after the wait, 100 pixels", 30, 100},
                 {"within the wait, 12 pixels", 2, 12},
                 {"within the wait, 100 pixels", 5, 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FreshDrag();
        CurTool = 3;
        Down(MouseButton::Primary, 200, 200, 1000);
        Drag(200 + c.dx, 200, 1000 + c.motionAt);
        if (c.motionAt < 20) {
            EXPECT_TRUE(gCalls.empty());
            EXPECT_EQ(TicksUntilHeldDrag(1000 + c.motionAt), 20 - c.motionAt);
            EXPECT_EQ(ServeHeldDrag(1019, 0), kEventNotHandled);
            EXPECT_TRUE(gCalls.empty());
            EXPECT_EQ(ServeHeldDrag(1020, 0), kMouseHandled);
        }
        EXPECT_EQ(TicksUntilHeldDrag(1020), 0xFFFFFFFFu);
        ASSERT_EQ(gCalls.size(), 2u);
        EXPECT_EQ(gCalls[0].phase, 1);
        EXPECT_EQ(gCalls[1].phase, 0);
        EXPECT_EQ(gCalls[1].dx, c.dx);
        EXPECT_EQ(gCalls[1].dy, 0);
        Up(MouseButton::Primary, 200 + c.dx, 200, 1040);
        EXPECT_EQ(gCalls.back().phase, 2);
        EXPECT_EQ(gBusy, 0u);
    }
    // Pressed, moved a little and released within the wait: a click.
    FreshDrag();
    gPick = true;
    Down(MouseButton::Primary, 200, 200, 2000);
    Drag(202, 201, 2003);
    Up(MouseButton::Primary, 202, 201, 2008);
    EXPECT_EQ(ServeHeldDrag(2030, 0), kEventNotHandled);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(gPicked.size(), 1u);
}

TEST_F(MotionTest, ButtonsAndShiftChooseTheToolOfTheDrag) {
    struct Case {
        const char *name;
        bool left, right, shift, pick;
        const char *tool;
    } cases[] = {
        {"secondary alone translates", false, true, false, false, "translate"},
        {"both buttons zoom", true, true, false, false, "zoom"},
        {"Shift with the primary moves the slab", true, false, true, false, "slab"},
        {"a pending pick makes the primary rotate", true, false, false, true, "rotate"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FreshDrag();
        gPick = c.pick;
        CurTool = 7; // a pick tool: moves nothing by itself
        if (c.left) Down(MouseButton::Primary, 50, 50, 100, c.shift);
        if (c.right) Down(MouseButton::Secondary, 50, 50, 100);
        Drag(60, 40, 200);
        ASSERT_EQ(gCalls.size(), 2u); // begin, then the first step
        EXPECT_EQ(gCalls[0].what, c.tool);
        EXPECT_EQ(gCalls[1].what, c.tool);
        if (c.left) Up(MouseButton::Primary, 60, 40, 210, c.right);
        if (c.right) Up(MouseButton::Secondary, 60, 40, 211);
        EXPECT_EQ(CurTool, 7); // the palette's tool comes back
        EXPECT_EQ(gBusy, 0u);
    }
}

TEST_F(MotionTest, ShiftDragStartsAtOnce) {
    Down(MouseButton::Primary, 50, 50, 100, /*shift*/ true);
    Drag(50, 60, 101);
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[0].what, "slab");
    EXPECT_EQ(gCalls[1].dy, 10);
}

TEST_F(MotionTest, ReleasingOneOfTwoButtonsKeepsTheMotionAfterAPause) {
    Down(MouseButton::Primary, 50, 50, 100);
    Down(MouseButton::Secondary, 50, 50, 100);
    Drag(55, 50, 130);
    Up(MouseButton::Primary, 55, 50, 140, /*secondary still down*/ true);
    EXPECT_EQ(gCalls.size(), 2u); // begin and one step; no end phase yet
    EXPECT_EQ(gBusy, 1u);
    Drag(60, 50, 159); // within the pause
    EXPECT_EQ(gCalls.size(), 2u);
    Drag(60, 50, 160);
    ASSERT_EQ(gCalls.size(), 3u);
    EXPECT_EQ(gCalls[2].what, "zoom"); // the motion goes on with the drag's tool
    EXPECT_EQ(gCalls[2].phase, 0);
    Up(MouseButton::Secondary, 60, 50, 170);
    ASSERT_EQ(gCalls.size(), 4u);
    EXPECT_EQ(gCalls[3].phase, 2);
    EXPECT_EQ(gBusy, 0u);
}

TEST_F(MotionTest, AClickWithoutMovementPicksOnlyWhileAPickIsPending) {
    Down(MouseButton::Primary, 50, 50, 100);
    Up(MouseButton::Primary, 50, 50, 102);
    EXPECT_TRUE(gPicked.empty());
    EXPECT_TRUE(gCalls.empty());
    gPick = true;
    Down(MouseButton::Primary, 70, 80, 200);
    Up(MouseButton::Primary, 70, 80, 203);
    ASSERT_EQ(gPicked.size(), 1u);
    EXPECT_EQ(gPicked[0], (std::pair<u16, u16>{60, 60})); // window coordinates
    EXPECT_TRUE(gMustRedrawWindow & kRedrawToolPalette);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(MotionTest, PressesWhileBusyOrOutsideTheContentAreLeftToThePlatform) {
    gBusy = 1;
    EXPECT_EQ(Down(MouseButton::Primary, 5, 5, 10), kEventNotHandled);
    EXPECT_EQ(Down(MouseButton::Secondary, 5, 5, 10), kEventNotHandled);
    gBusy = 0;
    GraphicMouseEvent e = Ev(MouseKind::Down, MouseButton::Primary, 5, 5, 10);
    e.inContent = false;
    EXPECT_EQ(HandleGraphicMouse(e), kEventNotHandled);
    EXPECT_EQ(gMotion.ldown, 0u);
}

TEST_F(MotionTest, RepeatedEventsAtTheSamePlaceDoNotChangeThePaletteTool) {
    CurTool = 3;
    Down(MouseButton::Secondary, 50, 50, 100);
    Drag(50, 50, 130); // no movement: the drag's tool is chosen, nothing moves
    Drag(50, 50, 131);
    Drag(58, 50, 132);
    Up(MouseButton::Secondary, 58, 50, 140);
    ASSERT_FALSE(gCalls.empty());
    EXPECT_EQ(gCalls.front().what, "translate");
    EXPECT_EQ(CurTool, 3); // not the drag's translate tool
}

TEST_F(MotionTest, ADragThatNeverMovedStillReleasesTheBusyFlag) {
    Down(MouseButton::Primary, 50, 50, 100);
    Drag(50, 50, 130);
    EXPECT_EQ(gBusy, 1u);
    Up(MouseButton::Primary, 50, 50, 140);
    EXPECT_EQ(gBusy, 0u); // redraws are not held back for ever
    EXPECT_EQ(gMotion.state, 3);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(MotionTest, KeyBitsFromModifiersAndHeldKeys) {
    EXPECT_EQ(KeyBitsFrom(0x200 | 0x1000, ""), kKeyShift | kKeyControl);
    EXPECT_EQ(KeyBitsFrom(0x100 | 0x800, "n"), kKeyCommand | kKeyOption | kKeyPhi);
    EXPECT_EQ(KeyBitsFrom(0, "0c9"), kKeyPsi | kKeyPhi);
    EXPECT_EQ(KeyBitsFrom(0, "135"), 0x20 | 0x80 | 0x200);
}

} // namespace
} // namespace ormex
