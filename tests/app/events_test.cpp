// Scripted event sequences through the loop's dispatch: a drag in the graphic window turns
// the view with the redraws held back until it ends; a secondary-button drag translates; a
// command key of no menu item does nothing; window moves keep the linked pair together.
#include <string>
#include <vector>

#include "app/events.h"
#include "app/idle.h"
#include "app/menus.h"
#include "app/motion.h"
#include "app/startup.h"
#include "frame_fixture.h"
#include "settings/settings.h"

namespace ormex {
namespace {

std::vector<std::string> gLog;

void Rot(i32 p, i32 dx, i32 dy, u32, u32, u32) {
    gLog.push_back("rotate " + std::to_string(p) + " " + std::to_string(dx) + "," +
                   std::to_string(dy));
}
void Trans(i32 p, i32, i32, u32, u32, u32) {
    gLog.push_back("translate " + std::to_string(p));
}
void Zoom(i32 p, i32, i32) {
    gLog.push_back("zoom " + std::to_string(p));
}
void Slab(i32 p, i32, i32) {
    gLog.push_back("slab " + std::to_string(p));
}
bool NoTorsion(i32) {
    return false;
}
void Select(u32, u16, u16, u32) {
    gLog.push_back("pick");
}
void Hover(i32, i32) {}
bool No() {
    return false;
}
void GraphicRedraw() {
    gLog.push_back("redraw graphic");
}

class EventsTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        gLog.clear();
        InitGlobals();
        gLinkToolAndGraphicWind = 0;
        BuildMenuBar();
        CreateToolWindow();
        CreateModelGraficsWindow(300, 300);
        ASSERT_NE(GraphicWind.window, nullptr);
        gMotionHooks = MotionHooks{Rot, Trans, Zoom, Slab, NoTorsion, Select, Hover, No, No};
        for (RedrawConsumer &c : gRedrawConsumers)
            c.draw = c.bit == kRedrawGraphic ? GraphicRedraw : nullptr;
        CurTool = 3;
        gMustRedrawWindow = 0;
    }
    // The loop of the program until the script is played.
    static void RunScript() {
        for (int guard = 0;
             guard < 10000 && (!headless::ScriptDone() || EventAvail(kEveryEvent, nullptr));
             ++guard) {
            WaitNextEvent(kEveryEvent, &gEvent, 10);
            DoEvent();
        }
        for (int i = 0; i < 3; ++i) { // a few null events after it
            WaitNextEvent(kEveryEvent, &gEvent, 1);
            DoEvent();
        }
    }
};

TEST_F(EventsTest, ADragTurnsTheViewAndTheGraphicWindowIsRedrawnOnceAfterIt) {
    headless::QueueWait(5);
    headless::QueueDrag(GraphicWind.window, Point{50, 50}, Point{90, 70}, 40);
    RunScript();
    ASSERT_GE(gLog.size(), 3u);
    EXPECT_EQ(gLog.front().rfind("rotate 1 ", 0), 0u) << gLog.front();
    // Every step of the drag comes before the end phase, and the only redraw comes after it.
    size_t end = 0, redraws = 0, redrawAt = 0;
    for (size_t i = 0; i < gLog.size(); ++i) {
        if (gLog[i].rfind("rotate 2", 0) == 0) end = i;
        if (gLog[i] == "redraw graphic") {
            ++redraws;
            redrawAt = i;
        }
    }
    EXPECT_GT(end, 0u);
    EXPECT_EQ(redraws, 1u);
    EXPECT_GT(redrawAt, end);
    EXPECT_EQ(gBusy, 0u);
    EXPECT_EQ(CurTool, 3);
}

TEST_F(EventsTest, ASecondaryButtonDragTranslatesWhateverTheTool) {
    headless::QueueDrag(GraphicWind.window, Point{50, 50}, Point{80, 50}, 30, 0, kSecondaryButton);
    RunScript();
    ASSERT_FALSE(gLog.empty());
    EXPECT_EQ(gLog.front(), "translate 1");
    EXPECT_EQ(CurTool, 3);
}

TEST_F(EventsTest, ACommandKeyOfNoMenuItemDoesNothing) {
    headless::QueueKey('j', kCmdKey);
    headless::QueueKey('x');
    RunScript();
    EXPECT_EQ(gTheEnd, 0);
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(EventsTest, TheQuitKeyEndsTheLoop) {
    headless::QueueKey('q', kCmdKey);
    for (int guard = 0; guard < 1000 && !gTheEnd; ++guard) {
        WaitNextEvent(kEveryEvent, &gEvent, 10);
        DoEvent();
    }
    EXPECT_EQ(gTheEnd, 1);
    EXPECT_EQ(GraphicWind.window, nullptr);
}

TEST_F(EventsTest, MovingOneOfTheLinkedWindowsMovesTheOther) {
    gLinkToolAndGraphicWind = 1;
    MoveWindow(ToolWind.window, 100, 200);
    EventRecord e;
    e.what = kWindowMoved;
    e.window = ToolWind.window;
    DispatchEvent(e);
    EXPECT_EQ(ToolWind.left, 100);
    EXPECT_EQ(ToolWind.top, 200);
    EXPECT_EQ(GraphicWind.left, 100);
    EXPECT_EQ(GraphicWind.top, 275);
    MoveWindow(GraphicWind.window, 40, 300);
    e.window = GraphicWind.window;
    DispatchEvent(e);
    EXPECT_EQ(ToolWind.left, 40);
    EXPECT_EQ(ToolWind.top, 225) << "one distance both ways";
    // Reports of the pair where it already is (a window manager's after each launch)
    // move nothing: the pair does not creep.
    for (int i = 0; i < 5; ++i) {
        e.window = i % 2 ? ToolWind.window : GraphicWind.window;
        DispatchEvent(e);
    }
    EXPECT_EQ(ToolWind.top, 225);
    EXPECT_EQ(GraphicWind.top, 300);
}

TEST_F(EventsTest, ClickModifierCodes) {
    EXPECT_EQ(ClickModifierCode(kShiftKey), 1u);
    EXPECT_EQ(ClickModifierCode(kOptionKey | kCmdKey), 10u);
    EXPECT_EQ(ClickModifierCode(kControlKey | kShiftKey), 5u);
}

} // namespace
} // namespace ormex

namespace ormex {
namespace {

// The held-keys bits the mouse work reads: the event's modifiers with those held now, and
// the keys held down (N or 9 phi, C or 0 psi, 1 to 5 the side-chain torsions).
TEST_F(EventsTest, HeldKeysGiveTheMouseWorkItsBits) {
    gEvent.modifiers = kShiftKey;
    headless::QueueHoldKey('9', 10);
    headless::QueueHoldKey('3', 10);
    headless::QueueHoldModifiers(kOptionKey, 10);
    headless::AdvanceTicks(headless::ScriptTime() - TickCount());
    EXPECT_EQ(DoGetKey(), kKeyShift | kKeyOption | kKeyPhi | (kKeyTorsion1 << 2));
    headless::AdvanceTicks(20);
    EXPECT_EQ(DoGetKey(), kKeyShift);
}

// The event being handled is part of the run's state: a reset leaves none, so a held Shift
// does not turn the next command run after it into its Shift form.
TEST_F(EventsTest, AResetForgetsTheEventBeingHandled) {
    gEvent.modifiers = kShiftKey | kOptionKey;
    gEvent.window = GraphicWind.window;
    gEvent.what = kMouseDown;
    ResetAllGlobals();
    EXPECT_EQ(gEvent.modifiers, 0);
    EXPECT_EQ(gEvent.window, nullptr);
    EXPECT_EQ(gEvent.what, kNullEvent);
}

} // namespace
} // namespace ormex
