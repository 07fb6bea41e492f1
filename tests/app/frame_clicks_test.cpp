// The frame's mouse handling and content clicks: a pick click after a drag event
// that never moved ends the motion; an undo step recorded by a release or a wheel turn is
// offered by Edit > Undo and its command key at once; the Ramachandran window's left strip (help
// text and the phi/psi direction toggle); the tool window's torsion arrows, where the strip
// draws them.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/cavity_window.h"
#include "app/events.h"
#include "app/layers_window.h"
#include "app/map_window.h"
#include "app/menus.h"
#include "app/motion.h"
#include "app/windows.h"
#include "core/fileutil.h"
#include "core/redraw.h"
#include "core/ui_services.h"
#include "core/undo.h"
#include "frame_fixture.h"
#include "measure/pick.h"
#include "modelling/scores.h"
#include "modelling/tools_state.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"

namespace ormex {
namespace {

std::vector<std::pair<u16, u16>> gPicked;
i32 gMoves = 0;
void Rot(i32, i32, i32, u32, u32, u32) {
    ++gMoves;
}
void Trans(i32, i32, i32, u32, u32, u32) {
    ++gMoves;
}
void Zoom(i32, i32, i32) {
    ++gMoves;
}
void Slab(i32, i32, i32) {
    ++gMoves;
}
bool NoTorsion(i32) {
    return false;
}
void Select(u32, u16 h, u16 v, u32) {
    gPicked.push_back({h, v});
}
void Hover(i32, i32) {}
bool Yes() {
    return true;
}
bool No() {
    return false;
}

GraphicMouseEvent Ev(MouseKind k, MouseButton b, i32 h, i32 v, u32 t) {
    GraphicMouseEvent e;
    e.kind = k;
    e.button = b;
    e.h = h;
    e.v = v;
    e.localH = h;
    e.localV = v;
    e.ticks = t;
    return e;
}

class FrameClicksTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        gPicked.clear();
        gMoves = 0;
    }
    // A click in the content of a window at (h, v), dispatched like the loop does.
    static void ClickIn(WindowRef w, i16 h, i16 v, u16 modifiers = 0) {
        SelectWindow(w);
        DispatchContentEvent(w, kMouseDown, h, v, 0, modifiers);
    }
    static WindowRef Plain(i16 top, i16 left, i16 height, i16 width) {
        WindowSpec s;
        s.title = "w";
        s.bounds = Rect{top, left, static_cast<i16>(top + height), static_cast<i16>(left + width)};
        s.visible = true;
        return NewWindow(s);
    }
};

// A press with a pick pending whose drag events never moved the pointer: the drag's first
// step took the tool and set gBusy; the release picks the atom and must still end the
// motion, or every later press is ignored and no redraw ever happens again.
TEST_F(FrameClicksTest, APickClickAfterAStillDragEndsTheMotion) {
    gMotionHooks = MotionHooks{Rot, Trans, Zoom, Slab, NoTorsion, Select, Hover, Yes, No};
    CurTool = 7; // a distance tool waiting for its first atom
    HandleGraphicMouse(Ev(MouseKind::Down, MouseButton::Primary, 40, 50, 100));
    HandleGraphicMouse(Ev(MouseKind::Dragged, MouseButton::None, 40, 50, 130));
    EXPECT_EQ(gBusy, 1u);
    HandleGraphicMouse(Ev(MouseKind::Up, MouseButton::Primary, 40, 50, 140));
    ASSERT_EQ(gPicked.size(), 1u);
    EXPECT_EQ(gPicked[0], (std::pair<u16, u16>{40, 50}));
    EXPECT_EQ(gMoves, 0);
    EXPECT_EQ(gBusy, 0u);
    EXPECT_EQ(gMotion.state, 3);
    EXPECT_EQ(CurTool, 7); // the pick tool, not the drag's rotate
    // The next press is taken again.
    EXPECT_EQ(HandleGraphicMouse(Ev(MouseKind::Down, MouseButton::Primary, 60, 60, 200)),
              kMouseHandled);
    EXPECT_EQ(gMotion.ldown, 1u);
}

// An undo code of the test's own, with replays that count.
constexpr u16 kTestUndoCode = 250;
i32 gUndone = 0, gRedone = 0;
void TestUndo() {
    ++gUndone;
}
void TestRedo() {
    ++gRedone;
}
void RecordTestStep() {
    UndoCode = kTestUndoCode;
    RedoCode = 0;
}
// A pick that finishes its tool (as Add H2O does) and a zoom's end record an undo step.
void SelectAndRecord(u32, u16 h, u16 v, u32) {
    gPicked.push_back({h, v});
    RecordTestStep();
}
void ZoomAndRecord(i32 phase, i32, i32) {
    ++gMoves;
    if (phase == 2) RecordTestStep();
}

// The release of a pick that finishes its tool, and a wheel turn, record an undo step while
// Edit > Undo was disabled: the first Command-Z takes the step back, once, and leaves Undo
// disabled and Redo enabled.
TEST_F(FrameClicksTest, OneCommandZUndoesTheStepOfAReleaseOrAWheelTurn) {
    RegisterUndoReplay(kTestUndoCode, &TestUndo, &TestRedo);
    BuildMenuBar();
    GraphicWind.window = Plain(40, 40, 300, 400);
    ASSERT_NE(GraphicWind.window, nullptr);
    const auto send = [](u16 what, i16 h, i16 v, u32 message = 0, u16 modifiers = 0) {
        DispatchContentEvent(GraphicWind.window, what, h, v, message, modifiers);
    };
    const auto undoEnabled = [] { return IsMenuItemEnabled(GetMenuHandle(kMenuEdit), 1); };
    const auto redoEnabled = [] { return IsMenuItemEnabled(GetMenuHandle(kMenuEdit), 2); };
    struct Case {
        const char *what;
        std::function<void()> step;
    };
    const Case cases[] = {
        {"a pick's release",
         [&] {
             send(kMouseDown, 120, 130);
             send(kMouseUp, 120, 130);
             ASSERT_EQ(gPicked.size(), 1u);
         }},
        {"a wheel turn", [&] { send(kMouseWheel, 120, 130, 1); }},
    };
    for (const Case &c : cases) {
        gPicked.clear();
        gUndone = gRedone = 0;
        gMotionHooks = MotionHooks{
            Rot, Trans, ZoomAndRecord, Slab, NoTorsion, SelectAndRecord, Hover, Yes, No};
        ClearUndo();
        UpdateMenus();
        ASSERT_FALSE(undoEnabled()) << c.what;
        c.step();
        ASSERT_EQ(UndoCode, kTestUndoCode) << c.what;
        EXPECT_TRUE(undoEnabled()) << c.what << ": the menu must follow the step";
        send(kKeyDown, 0, 0, 'z', kCmdKey);
        EXPECT_EQ(gUndone, 1) << c.what;
        EXPECT_EQ(gRedone, 0) << c.what;
        EXPECT_FALSE(undoEnabled()) << c.what;
        EXPECT_TRUE(redoEnabled()) << c.what;
    }
    ClearUndo();
}

// The left strip of the Ramachandran window: v <= 11 opens its help text, 12..21 toggles
// the phi/psi direction and asks for the plot's redraw.
TEST_F(FrameClicksTest, TheRamachandranStripTogglesThePhiPsiDirection) {
    rachaWind.window = Plain(100, 100, 300, 300);
    ASSERT_NE(rachaWind.window, nullptr);
    gSetPhiPsiForward = 1;
    gMustRedrawWindow = 0;
    ClickIn(rachaWind.window, 5, 15);
    EXPECT_EQ(gSetPhiPsiForward, 0);
    EXPECT_TRUE(gMustRedrawWindow & kRedrawRamachandran);
    ClickIn(rachaWind.window, 11, 21);
    EXPECT_EQ(gSetPhiPsiForward, 1);
    // Right of the strip or below it: a plot click, the direction stays.
    ClickIn(rachaWind.window, 12, 15);
    ClickIn(rachaWind.window, 5, 22);
    EXPECT_EQ(gSetPhiPsiForward, 1);
}

TEST_F(FrameClicksTest, TheRamachandranHelpCornerOpensItsHelpText) {
    const std::string stuff = std::string(ORMEX_BIN_DIR) + "/_stuff_";
    SetFolderPath(kFolderStuff, stuff.c_str());
    gStuffParID = kFolderStuff;
    rachaWind.window = Plain(100, 100, 300, 300);
    ASSERT_NE(rachaWind.window, nullptr);
    gPathAndFilename[0] = 0;
    const u32 before = nbTextFiles;
    ClickIn(rachaWind.window, 3, 4);
    EXPECT_EQ(std::string(gPathAndFilename), stuff + "/RamaWnd.hlp");
    EXPECT_EQ(nbTextFiles, before); // the text window could not open: the count goes back
}

// A click on the help icon of a window opens its help text and returns only once the button
// is up, so that the release does not fall into the text window that opens, on every window
// with a help icon.
TEST_F(FrameClicksTest, EveryHelpIconWaitsForTheButtonsRelease) {
    const std::string stuff = std::string(ORMEX_BIN_DIR) + "/_stuff_";
    SetFolderPath(kFolderStuff, stuff.c_str());
    gStuffParID = kFolderStuff;
    struct Icon {
        const char *help;
        WindowRecord *record; // null: the Ramachandran plot's
        std::function<void()> click;
    };
    const Icon icons[] = {
        {"RamaWnd.hlp", nullptr, [] { ClickIn(rachaWind.window, 3, 4); }},
        {"CavitInf.hlp", &CavityWind, [] { DoCavityWindClick(5, 5); }},
        {"XtalInf.hlp", &XtalWind, [] { DoXtalWindClick(5, 5); }},
        {"LayerInf.hlp", &LayerWind, [] { DoLayerWindClick(5, 5); }},
    };
    for (const Icon &icon : icons) {
        SCOPED_TRACE(icon.help);
        WindowRef w = Plain(100, 100, 200, 300);
        ASSERT_NE(w, nullptr);
        if (icon.record)
            icon.record->window = w;
        else
            rachaWind.window = w;
        headless::QueueClick(w, Point{5, 5}, 0, kPrimaryButton, 30);
        EventRecord down;
        ASSERT_TRUE(WaitNextEvent(1u << kMouseDown, &down, 0));
        gEvent = down;
        ASSERT_TRUE(Button());
        gPathAndFilename[0] = 0;
        icon.click();
        EXPECT_EQ(std::string(gPathAndFilename), stuff + "/" + icon.help);
        EXPECT_FALSE(Button()) << "the click returned with the button still down";
        EXPECT_GE(TickCount(), down.when + 30);
        if (icon.record)
            icon.record->window = nullptr;
        else
            rachaWind.window = nullptr;
        DisposeWindow(w);
        FlushEvents(kEveryEvent);
    }
}

// A click in the tool window outside its other areas while a bond rotation runs goes to
// the torsion arrows: a click on the arrow column at a line beyond the torsions of the
// residue names that torsion and turns nothing.
TEST_F(FrameClicksTest, ToolWindowClicksReachTheTorsionArrowsDuringABondRotation) {
    ASSERT_EQ(CreateToolWindow(), 0u);
    gTorsionInProgress = 1;
    std::memset(&gTorsion, 0, sizeof gTorsion);
    gTorsion.nbTorsions = 2;
    gTorsion.currentTorsion = 999;
    ClickIn(ToolWind.window, 480, 45); // line (45 - 2) / 10 + 1 = 5
    EXPECT_EQ(gTorsion.currentTorsion, 5);
    // The phi and psi arrows are clicked where the strip draws them (the upper pair phi,
    // the lower psi), right of the prompt box.
    const i16 x = StripArrowX();
    ASSERT_GT(x - 7, CommunicationStripLayout().commRect.right);
    ClickIn(ToolWind.window, static_cast<i16>(x + 2), 50);
    EXPECT_EQ(gTorsion.currentTorsion, 101);
    ClickIn(ToolWind.window, static_cast<i16>(x + 14), 40);
    EXPECT_EQ(gTorsion.currentTorsion, 100);
    gTorsion.currentTorsion = 999;
    ClickIn(ToolWind.window, static_cast<i16>(x + 40), 40); // past the pair: nothing
    EXPECT_EQ(gTorsion.currentTorsion, 999);
    gTorsionInProgress = 0;
    ClickIn(ToolWind.window, 480, 45);
    EXPECT_EQ(gTorsion.currentTorsion, 999); // no bond rotation: nothing
}

} // namespace
} // namespace ormex
