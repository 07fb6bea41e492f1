// The tool palette: what each horizontal position of the button row hits, the pick buttons
// (a click on the active tool leaves it, another starts at once), the double click on a
// motion button, the dimmed fit button that still works, the drawing of the buttons, the
// control panel's check boxes and the Window menu's items.
#include <string>
#include <vector>

#include "app/control_panel.h"
#include "app/icons.h"
#include "app/idle.h"
#include "app/layers_window.h"
#include "app/menus.h"
#include "app/tool_palette.h"
#include "core/undo.h"
#include "measure/pick.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "side_windows_fixture.h"

namespace ormex {
namespace {

class ToolPaletteTest : public SideWindowsTest {
  protected:
    void SetUp() override {
        SideWindowsTest::SetUp();
        SetIconDrawProc(&DrawProgramIcon);
        OpenToolAndGraphicWindows();
        MakeTestLayer(0, 5);
        currentControlLayer = 0;
        CurTool = 3;
    }
    void TearDown() override {
        SetIconDrawProc(nullptr);
        SideWindowsTest::TearDown();
    }
    static void ClickButton(i16 h, u16 mods = 0) {
        gEvent.modifiers = mods;
        gEvent.when = TickCount();
        DoClickInToolArea(h);
    }
    // Number of pixels of a colour in a rectangle of the tool window.
    static int Count(const Rect &r, u32 colour) {
        Canvas *c = GetWindowCanvas(ToolWind.window);
        int n = 0;
        for (i16 v = r.top; v < r.bottom; ++v)
            for (i16 h = r.left; h < r.right; ++h)
                n += c->GetPixel(h, v) == colour;
        return n;
    }
};

TEST_F(ToolPaletteTest, HitRanges) {
    const struct {
        i16 h;
        i32 button;
    } cases[] = {
        {0, kToolNone},   {3, kToolNone},   {4, kToolCentre}, {34, kToolCentre}, {35, kToolNone},
        {41, kToolNone},  {42, 1},          {72, 1},          {73, 2},           {104, 2},
        {105, 3},         {136, 3},         {137, kToolNone}, {143, kToolNone},  {144, 10},
        {174, 10},        {175, kToolNone}, {176, 11},        {206, 11},         {207, kToolNone},
        {208, 12},        {400, 18},        {430, 18},        {431, kToolNone},  {437, kToolNone},
        {500, kToolNone},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ToolButtonAt(c.h), c.button) << "h " << c.h;
}

TEST_F(ToolPaletteTest, ASeparatorDoesNothing) {
    for (i16 h : {36, 140, 175, 433}) {
        gMustRedrawWindow = 0;
        ClickButton(h);
        EXPECT_EQ(CurTool, 3);
        EXPECT_EQ(gWait4AtomSelectionFunc, 999);
        EXPECT_EQ(gMustRedrawWindow, 0u) << h;
    }
}

TEST_F(ToolPaletteTest, AClickOnTheActivePickToolLeavesItAnotherStartsAtOnce) {
    ClickButton(150); // distance
    EXPECT_EQ(gWait4AtomSelectionFunc, 0);
    ClickButton(150);
    EXPECT_EQ(gWait4AtomSelectionFunc, 999);
    ClickButton(150);
    ClickButton(190); // angle, while distance waits
    EXPECT_EQ(gWait4AtomSelectionFunc, 1);
    ClickButton(220, kControlKey); // torsion with Control: the dihedral of four atoms
    EXPECT_EQ(gWait4AtomSelectionFunc, 2);
    EXPECT_STREQ(gCommunicationString, "Pick 1st atom (or hit 'esc')");
    ClickButton(220);
    EXPECT_EQ(gWait4AtomSelectionFunc, 999);
}

// Each pick button starts the tool whose code is the button's place in the row, the tool
// the pick dispatch hands that code's picks to.
TEST_F(ToolPaletteTest, EachPickButtonStartsTheToolOfItsCode) {
    for (u16 code = 0; code <= 8; ++code) {
        KillSelectionMode();
        ClickButton(static_cast<i16>(150 + 32 * code));
        EXPECT_EQ(gWait4AtomSelectionFunc, code);
        EXPECT_EQ(gWait4AtomSelection, 0) << code;
        EXPECT_NE(std::string(gCommunicationString), "") << code;
    }
}

TEST_F(ToolPaletteTest, ShiftOnCentreOnAtomCentresOnWhatIsShownAndKeepsThePendingPick) {
    ClickButton(150);
    ASSERT_EQ(gWait4AtomSelectionFunc, 0);
    UndoCode = 0;
    ClickButton(310, kShiftKey); // 143 + 32 x 5 + 7
    EXPECT_EQ(gWait4AtomSelectionFunc, 0);
    EXPECT_EQ(UndoCode, 4);
    ClickButton(310);
    EXPECT_EQ(gWait4AtomSelectionFunc, 5);
}

TEST_F(ToolPaletteTest, TheFitButtonIsDimmedWithOneLayerAndStillStartsTheFit) {
    const Rect fit{3, 335, 35, 367};
    DisplayTools();
    const int dimmedBlack = Count(fit, 0x000000);
    EXPECT_EQ(dimmedBlack, 0) << "no pixel of the dimmed button is black";
    ClickButton(350);
    EXPECT_EQ(gWait4AtomSelectionFunc, 6);
    MakeTestLayer(1, 5);
    KillSelectionMode();
    DisplayTools();
    EXPECT_GT(Count(fit, 0x000000), 20) << "with two layers the glyph is black";
}

TEST_F(ToolPaletteTest, TheFitButtonFollowsTheNumberOfLayersAtTheNextIdlePass) {
    const Rect fit{3, 335, 35, 367};
    DisplayTools();
    ASSERT_EQ(Count(fit, 0x000000), 0);
    gMustRedrawWindow = 0; // the palette is up to date
    MakeTestLayer(1, 5);   // a second layer, by any road
    DoIdle(0, TickCount());
    EXPECT_GT(Count(fit, 0x000000), 20) << "the fit button is no longer dimmed";
    DoRemoveLayer(1);
    DoIdle(0, TickCount());
    EXPECT_EQ(Count(fit, 0x000000), 0) << "one layer again: dimmed";
}

TEST_F(ToolPaletteTest, TheChosenToolsAreDrawnActive) {
    Canvas *c = GetWindowCanvas(ToolWind.window);
    ClickButton(150);
    c->SetRecording(true);
    DisplayTools();
    std::vector<i32> icons;
    for (const CanvasCall &call : c->Calls())
        if (call.op == "PlotIcon") icons.push_back(call.args[4]);
    const i32 mode = gWorldCoord == 1 ? 250 : gWorldCoord == 0 ? 251 : 252;
    // While a pick tool runs no motion tool is active (CurTool 0): the rotation is drawn
    // plain and the distance tool active.
    const std::vector<i32> expected = {mode, 253, 255, 300, 301, 302, 303, 404,
                                       305,  306, 307, 308, 309, 310, 311, 312};
    EXPECT_EQ(icons, expected);
}

TEST_F(ToolPaletteTest, ASingleClickChoosesAMotionToolADoubleClickChangesNothing) {
    CurTool = 1;
    headless::QueueClick(ToolWind.window, Point{120, 20});
    headless::QueueWait(5);
    headless::QueueClick(ToolWind.window, Point{120, 20}, 0, kPrimaryButton, 1, 2);
    RunScript();
    EXPECT_EQ(CurTool, 1) << "a double click on the rotate button";
    headless::QueueClick(ToolWind.window, Point{120, 20});
    headless::QueueWait(60);
    RunScript();
    EXPECT_EQ(CurTool, 3);
    headless::QueueClick(ToolWind.window, Point{60, 20});
    headless::QueueWait(60);
    RunScript();
    EXPECT_EQ(CurTool, 1);
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(ToolPaletteTest, TheControlPanelCheckBoxesSwitchTheCurrentLayer) {
    DoShowControlWindow(0);
    SelectWindow(ControlWind.window);
    headless::QueueClick(ControlWind.window, Point{10, 30});
    RunScript();
    EXPECT_FALSE(PDB[0].flags & kLayerVisible);
    EXPECT_EQ(GetControlValue(visCtl), 0);
    headless::QueueClick(ControlWind.window, Point{190, 30});
    RunScript();
    EXPECT_FALSE(PDB[0].flags & kLayerMoves);
    EXPECT_EQ(GetControlValue(moveCtl), 0);
    headless::QueueClick(ControlWind.window, Point{10, 30});
    RunScript();
    EXPECT_TRUE(PDB[0].flags & kLayerVisible);
    // The check box asks for the 3D view and the layers window (redraw bits 0x21).
    gMustRedrawWindow = 0;
    DoClickVisControl();
    EXPECT_EQ(gMustRedrawWindow, 0x21u);
}

TEST_F(ToolPaletteTest, TheWindowMenuShowsTheSideWindows) {
    UpdateMenus();
    MenuRef wind = GetMenuHandle(kMenuWindow);
    ASSERT_NE(wind, nullptr);
    for (i16 item : {1, 2, 4})
        EXPECT_TRUE(IsMenuItemEnabled(wind, item)) << item;
    DoMenuCommand((static_cast<u32>(kMenuWindow) << 16) | 2);
    EXPECT_NE(ControlWind.window, nullptr);
    DoMenuCommand((static_cast<u32>(kMenuWindow) << 16) | 4);
    EXPECT_NE(LayerWind.window, nullptr);
    DoMenuCommand((static_cast<u32>(kMenuWindow) << 16) | 1);
    EXPECT_EQ(FrontWindow(), ToolWind.window);
}

} // namespace
} // namespace ormex
