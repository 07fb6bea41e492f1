// The Display menu's switches, the views of a layer, looking from a side, the label kinds
// and the Window menu's window link.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/control_panel.h"
#include "app/events.h"
#include "app/glcontext.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/window_records.h"
#include "app/windows.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/redraw.h"
#include "core/stereo.h"
#include "core/ui_services.h"
#include "core/undo.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/pdbwrite_output.h"
#include "model/records.h"
#include "model/view.h"
#include "platform/headless/headless.h"
#include "prefs/prefs.h"
#include "render/graphic_window.h"
#include "render/scene.h"
#include "settings/settings.h"
#include "start_state.h"
#include "ui/prefs/prefs_ui.h"

namespace ormex {
namespace {

class DisplayMenuTest : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        const std::string stuff = std::string(ORMEX_BIN_DIR) + "/_stuff_";
        gStuffParID = kFolderStuff;
        SetFolderPath(kFolderStuff, stuff.c_str());
        dir = std::filesystem::temp_directory_path() /
              ("ormex_display_menu_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        gTempParID = kFolderTemp;
        SetFolderPath(kFolderTemp, dir.string().c_str());
        ClearMenuCommands();
        RegisterDisplayMenuCommands();
    }
    std::filesystem::path dir;
    void TearDown() override {
        std::filesystem::remove_all(dir);
        ResetUiServices();
        StartStateTest::TearDown();
    }
    static void Load(int times) {
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
        for (int k = 0; k < times; ++k)
            ASSERT_GT(LoadPdbLayers(path.c_str(), nullptr, 0), 0);
        currentControlLayer = 0;
    }
    static void Choose(i16 menu, i16 item, u16 modifiers = 0) {
        gEvent.modifiers = modifiers;
        const MenuCommand *c = FindMenuCommand(menu, item);
        ASSERT_NE(c, nullptr) << menu << " " << item;
        ASSERT_TRUE(!c->enabled || c->enabled(menu, item)) << menu << " " << item;
        c->handler(static_cast<u16>(item));
        gEvent.modifiers = 0;
    }
    static void Replay(const std::string &text) {
        std::string error;
        ASSERT_TRUE(headless::LoadReplayText(text, &error)) << error;
    }
};

bool SameMatrix(const Matrix53 &a, const Matrix53 &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(DisplayMenuTest, LookingFromASideTurnsOnceAndFrontRestores) {
    Load(1);
    M4RotateX(gViewMatrix, 0.3); // some front view
    const Matrix53 front = gViewMatrix;
    UndoCode = 3;
    Choose(52, 2); // Top
    EXPECT_EQ(CurViewDir, 1);
    EXPECT_EQ(UndoCode, 0);
    const Matrix53 top = gViewMatrix;
    EXPECT_FALSE(SameMatrix(top, front));
    EXPECT_EQ(DoViewChange(1), 1u); // already from the top: nothing
    EXPECT_TRUE(SameMatrix(gViewMatrix, top));
    Choose(52, 6); // Back: from the kept front, not from the top view
    Matrix53 back = front;
    M4RotateY(back, M_PI);
    EXPECT_TRUE(SameMatrix(gViewMatrix, back));
    Choose(52, 1); // Front
    EXPECT_TRUE(SameMatrix(gViewMatrix, front));
    EXPECT_EQ(CurViewDir, 0);
}

TEST_F(DisplayMenuTest, ViewsAreSavedRecalledAndDeletedPerLayer) {
    Load(2);
    const Matrix53 first = gViewMatrix;
    CameraPosZ = 55;
    const std::string longName(80, 'v');
    Replay("answer dialog any set 4 \"" + longName + "\" hit 1\n");
    Choose(146, 1);
    ASSERT_EQ(PDB[0].nbViews, 1);
    EXPECT_EQ(std::strlen(PDB[0].views[0].name), 67u);
    EXPECT_EQ(gNbViewsInMenu, 1);
    // Another layer has no views; coming back shows the view again.
    RebuildViewMenu(1);
    EXPECT_EQ(gNbViewsInMenu, 0);
    RebuildViewMenu(0);
    EXPECT_EQ(gNbViewsInMenu, 1);
    // Recall: the view comes back.
    M4RotateY(gViewMatrix, 1.0);
    CameraPosZ = 10;
    Choose(146, 5);
    EXPECT_TRUE(SameMatrix(gViewMatrix, first));
    EXPECT_EQ(CameraPosZ, 55);
    // A cancelled name adds nothing.
    Replay("answer dialog any hit 2\n");
    Choose(146, 1);
    EXPECT_EQ(PDB[0].nbViews, 1);
    // With Control: deleted; the layer's table is freed.
    Choose(146, 5, kControlKey);
    EXPECT_EQ(PDB[0].nbViews, 0);
    EXPECT_EQ(PDB[0].views, nullptr);
    EXPECT_EQ(gNbViewsInMenu, 0);
    EXPECT_TRUE(headless::Failures().empty())
        << (headless::Failures().empty() ? "" : headless::Failures()[0]);
}

TEST_F(DisplayMenuTest, SwitchesAndLayerFlags) {
    Load(2);
    const u8 slabBefore = slab;
    Choose(kMenuDisplay, 5);
    EXPECT_NE(slab, slabBefore);
    const u8 axis = gDrawRefAxis;
    Choose(kMenuDisplay, 7);
    EXPECT_NE(gDrawRefAxis, axis);
    const u32 solid = gGLcomplexRendering;
    Choose(kMenuDisplay, 21);
    EXPECT_NE(gGLcomplexRendering, solid);
    // Without Shift the current layer only; with Shift every layer.
    const u32 f0 = PDB[0].flags, f1 = PDB[1].flags;
    Choose(kMenuDisplay, 9);
    EXPECT_EQ(PDB[0].flags, f0 ^ kLayerCATrace);
    EXPECT_EQ(PDB[1].flags, f1);
    Choose(kMenuDisplay, 10, kShiftKey);
    EXPECT_EQ(PDB[0].flags, f0 ^ kLayerCATrace ^ kLayerShowBackboneO);
    EXPECT_EQ(PDB[1].flags, f1 ^ kLayerShowBackboneO);
    // Label kinds: the kind in use again does nothing.
    gLabelDisplayKind = 1;
    gMustRedrawWindow = 0;
    Choose(51, 1);
    EXPECT_EQ(gMustRedrawWindow, 0u);
    Choose(51, 3);
    EXPECT_EQ(gLabelDisplayKind, 3);
}

// The check marks follow the switches and the current layer's flags at each menu update.
TEST_F(DisplayMenuTest, CheckMarksFollowTheSwitchesAndTheCurrentLayer) {
    Load(2);
    BuildMenuBar();
    MenuRef display = GetMenuHandle(kMenuDisplay);
    ASSERT_NE(display, nullptr);
    slab = 1;
    gDrawRefAxis = 0;
    PDB[0].flags |= kLayerCATrace;
    PDB[1].flags &= ~kLayerCATrace;
    UpdateMenus();
    EXPECT_TRUE(IsMenuItemChecked(display, 5));
    EXPECT_FALSE(IsMenuItemChecked(display, 7));
    EXPECT_TRUE(IsMenuItemChecked(display, 9));
    Choose(kMenuDisplay, 5);
    Choose(kMenuDisplay, 7);
    currentControlLayer = 1;
    UpdateMenus();
    EXPECT_FALSE(IsMenuItemChecked(display, 5));
    EXPECT_TRUE(IsMenuItemChecked(display, 7));
    EXPECT_FALSE(IsMenuItemChecked(display, 9));
}

TEST_F(DisplayMenuTest, WindowLinkMovesTheToolAndGraphicWindows) {
    gLinkToolAndGraphicWind = 0;
    ToolWind.top = 20;
    ToolWind.left = 15;
    Choose(kMenuWindow, 10);
    EXPECT_EQ(gLinkToolAndGraphicWind, 1);
    EXPECT_EQ(gSaveLinkToolAndGraphicWind, 1);
    EXPECT_EQ(ToolWind.top, 40);
    EXPECT_EQ(GraphicWind.top, 111);
    EXPECT_EQ(GraphicWind.left, 15);
    Choose(kMenuWindow, 10);
    EXPECT_EQ(gLinkToolAndGraphicWind, 0);
}

// The item carries its check mark exactly while the link is on, from the setting read at
// start as after each choice of the item.
TEST_F(DisplayMenuTest, WindowLinkItemIsCheckedWhileTheLinkIsOn) {
    BuildMenuBar();
    const auto checked = [] {
        UpdateMenus();
        return IsMenuItemChecked(GetMenuHandle(kMenuWindow), 10);
    };
    gLinkToolAndGraphicWind = 1;
    EXPECT_TRUE(checked()) << "the link of the preferences";
    Choose(kMenuWindow, 10);
    ASSERT_EQ(gLinkToolAndGraphicWind, 0);
    EXPECT_FALSE(checked());
    Choose(kMenuWindow, 10);
    ASSERT_EQ(gLinkToolAndGraphicWind, 1);
    EXPECT_TRUE(checked());
}

// A saved view belongs to its layer: writing the preferences and reading them back leaves
// it and its item in the Views submenu; the layer's PDB file keeps it for the next load.
TEST_F(DisplayMenuTest, ASavedViewSurvivesThePreferencesAndTheLayersFile) {
    Load(1);
    BuildMenuBar();
    M4RotateY(gViewMatrix, 0.7);
    CameraPosZ = 42;
    const Matrix53 saved = gViewMatrix;
    Replay("answer dialog any set 4 \"active site\" hit 1\n");
    Choose(146, 1);
    ASSERT_EQ(PDB[0].nbViews, 1);
    MenuRef views = GetMenuHandle(146);
    ASSERT_NE(views, nullptr);
    ASSERT_EQ(CountMenuItems(views), 5);
    EXPECT_EQ(GetMenuItemText(views, 5), "active site");

    const std::string prefs = (dir / "views.prf").string();
    ASSERT_EQ(DoSavePrefs(prefs.c_str()), 0u);
    ASSERT_EQ(ReadPrefs(prefs.c_str()), 0u);
    ASSERT_EQ(PDB[0].nbViews, 1);
    EXPECT_STREQ(PDB[0].views[0].name, "active site");
    EXPECT_EQ(CountMenuItems(views), 5);
    EXPECT_EQ(GetMenuItemText(views, 5), "active site");

    const std::string pdb = (dir / "with_view.pdb").string();
    ASSERT_EQ(pdb_Output(0, pdb.c_str(), 1, 0, 0, 0), 0u);
    DisposeAll();
    EXPECT_EQ(CountMenuItems(views), 4);
    LoadIndentityMatrix53(gViewMatrix);
    ASSERT_GT(LoadPdbLayers(pdb.c_str(), nullptr, 0), 0);
    currentControlLayer = 0;
    RebuildViewMenu(0);
    ASSERT_EQ(PDB[0].nbViews, 1);
    EXPECT_EQ(GetMenuItemText(views, 5), "active site");
    Choose(146, 5);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(gViewMatrix[r][c], saved[r][c], 1e-4) << r << " " << c;
    EXPECT_NEAR(CameraPosZ, 42, 1e-3);
}

// A layer's views leave the Views submenu with the layer, on every road that removes layers:
// Close All, and the removal of one layer among several (the next layer's views come only
// once it is chosen).
TEST_F(DisplayMenuTest, TheViewsSubmenuForgetsTheViewsOfARemovedLayer) {
    const std::pair<const char *, void (*)()> roads[] = {
        {"every layer closed", [] { DisposeAll(); }},
        {"the current layer removed", [] { DoRemoveLayer(0); }},
    };
    for (const auto &[what, road] : roads) {
        SCOPED_TRACE(what);
        DisposeAll();
        Load(2);
        BuildMenuBar();
        Replay("answer dialog any set 4 \"pocket\" hit 1\n");
        Choose(146, 1);
        ASSERT_EQ(PDB[0].nbViews, 1);
        MenuRef views = GetMenuHandle(146);
        ASSERT_EQ(CountMenuItems(views), 5);
        road();
        EXPECT_EQ(CountMenuItems(views), 4);
    }
}

// Stereo in a window: side by side (kind 0) and anaglyph (kind 3) switch on in the kind of
// the stereo dialog and off again, the item checked while on.
TEST_F(DisplayMenuTest, StereoViewSwitchesTheKindOfTheDialogOnAndOff) {
    Load(1);
    BuildMenuBar();
    MenuRef display = GetMenuHandle(kMenuDisplay);
    for (const i16 kind : {0, 3}) {
        gStereoTypePrefs = kind;
        gMustRedrawWindow = 0;
        Choose(kMenuDisplay, 6);
        EXPECT_EQ(gStereoDisplay, 1) << kind;
        EXPECT_EQ(gStereoType, kind);
        EXPECT_TRUE(gMustRedrawWindow & kRedrawGraphic);
        UpdateMenus();
        EXPECT_TRUE(IsMenuItemChecked(display, 6));
        Choose(kMenuDisplay, 6);
        EXPECT_EQ(gStereoDisplay, 0) << kind;
        UpdateMenus();
        EXPECT_FALSE(IsMenuItemChecked(display, 6));
    }
    EXPECT_TRUE(headless::Messages().empty());
}

class StereoLayoutTest : public DisplayMenuTest {
  protected:
    void SetUp() override {
        DisplayMenuTest::SetUp();
        Load(1);
        screenWidth = 1280;
        screenHeight = 1024;
        ToolWind.top = 60;
        ToolWind.left = 30;
        ToolWind.stereoTop = 700;
        ToolWind.stereoRect = Rect{0, 0, 55, 400};
        ASSERT_EQ(CreateToolWindow(), 0u);
        GraphicWind.top = 140;
        GraphicWind.left = 30;
        CreateModelGraficsWindow(500, 400);
        ASSERT_NE(GraphicWind.window, nullptr);
        DoShowControlWindow(0);
        ASSERT_NE(ControlWind.window, nullptr);
        from = headless::Messages().size();
    }
    // Whether a message since `from` holds the text.
    bool Shown(const std::string &part) const {
        const auto &all = headless::Messages();
        for (std::size_t k = from; k < all.size(); ++k)
            if (all[k].find(part) != std::string::npos) return true;
        return false;
    }
    std::size_t from = 0;
};

// Above and below (kind 1) needs no stereo buffers: the graphic window fills the screen
// below the menu bar, the tool window takes its stereo place, the control panel closes;
// switching off brings everything back and reopens the panel.
TEST_F(StereoLayoutTest, AboveAndBelowFillsTheScreenAndComesBack) {
    gStereoTypePrefs = 1;
    Choose(kMenuDisplay, 6);
    EXPECT_TRUE(Shown("DO NOT FUSE YOUR MONITOR"));
    EXPECT_EQ(gStereoDisplay, 1);
    EXPECT_EQ(gStereoType, 1);
    EXPECT_EQ(RenderW, 1280);
    // The screen's height less 29 asked, the window's limit (the height less 30) given: the
    // 3D image is the window's content.
    EXPECT_EQ(RenderH, 1024 - 30);
    EXPECT_EQ(GraphicWind.content.bottom, RenderH);
    EXPECT_EQ(GraphicWind.left, 0);
    EXPECT_EQ(GraphicWind.top, 29);
    ASSERT_NE(GraphicWind.window, nullptr);
    EXPECT_NE(ctx, nullptr);
    EXPECT_EQ(ToolWind.top, 700);
    EXPECT_EQ(ControlWind.window, nullptr);
    EXPECT_EQ(ControlWind.reopen, 1);

    Choose(kMenuDisplay, 6);
    EXPECT_EQ(gStereoDisplay, 0);
    EXPECT_EQ(RenderW, 500);
    EXPECT_EQ(RenderH, 400);
    EXPECT_EQ(GraphicWind.left, 30);
    EXPECT_EQ(ToolWind.top, 60);
    EXPECT_EQ(ToolWind.stereoTop, 700);
    ASSERT_NE(GraphicWind.window, nullptr);
    EXPECT_NE(ctx, nullptr);
    EXPECT_NE(ControlWind.window, nullptr) << "the control panel open before is open again";
}

// A quad-buffered kind on a display without stereo buffers (the headless back end has none,
// as Xvfb has none): a note, the windows back in their places, the pair side by side.
TEST_F(StereoLayoutTest, WithoutStereoBuffersQuadBufferedStereoFallsBackToSideBySide) {
    gStereoTypePrefs = 2;
    Choose(kMenuDisplay, 6);
    EXPECT_TRUE(Shown("DO NOT FUSE YOUR MONITOR"));
    EXPECT_TRUE(Shown("This display has no hardware stereo"));
    EXPECT_EQ(gStereoDisplay, 1);
    EXPECT_EQ(gStereoType, 0);
    EXPECT_EQ(RenderW, 500);
    EXPECT_EQ(RenderH, 400);
    EXPECT_EQ(GraphicWind.left, 30);
    EXPECT_EQ(ToolWind.top, 60);
    ASSERT_NE(GraphicWind.window, nullptr);
    EXPECT_NE(ctx, nullptr);
    EXPECT_NE(ControlWind.window, nullptr);
    EXPECT_EQ(EffectiveStereoType(), 0);
    // Off again like any stereo in a window.
    const std::size_t shown = headless::Messages().size();
    Choose(kMenuDisplay, 6);
    EXPECT_EQ(gStereoDisplay, 0);
    EXPECT_EQ(RenderW, 500);
    EXPECT_EQ(headless::Messages().size(), shown);
}

// Prefs > Stereo Display: a change of kind while stereo is shown switches stereo off, in a
// window (side by side, anaglyph) as in the full-screen layout of a hardware kind, which
// puts the windows back; the next Display > Stereo View shows the kind chosen. The same kind
// again, stereo off, or a Cancel leave stereo as it was.
TEST_F(StereoLayoutTest, ChangingTheStereoKindSwitchesStereoOff) {
    RegisterPrefsMenuCommands();
    struct Case {
        i16 shown;  // kind switched on first (-1: stereo off)
        i16 chosen; // kind chosen in the dialog
        bool ok;
        bool stillOn;
    };
    const Case cases[] = {
        {0, 3, true, false}, {3, 0, true, false}, {1, 3, true, false}, {1, 0, true, false},
        {0, 0, true, true},  {3, 3, true, true},  {0, 3, false, true}, {-1, 3, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("shown " + std::to_string(c.shown) + ", chosen " + std::to_string(c.chosen) +
                     (c.ok ? ", OK" : ", Cancel"));
        if (c.shown >= 0) {
            gStereoTypePrefs = c.shown;
            Choose(kMenuDisplay, 6);
            ASSERT_EQ(gStereoDisplay, 1);
            ASSERT_EQ(gStereoType, c.shown);
        }
        const i16 before = gStereoTypePrefs;
        headless::AnswerDialog(136, {headless::DialogStep::Hit(static_cast<i16>(5 + c.chosen)),
                                     headless::DialogStep::Hit(c.ok ? 1 : 2)});
        Choose(kMenuPrefs, kPrefsStereo);
        ASSERT_TRUE(headless::Failures().empty()) << headless::Failures()[0];
        EXPECT_EQ(gStereoTypePrefs, c.ok ? c.chosen : before);
        EXPECT_EQ(gStereoDisplay, c.stillOn ? 1 : 0);
        // Out of the hardware layout: the graphic window and the tool window in their places.
        EXPECT_EQ(RenderW, c.stillOn && c.shown == 1 ? 1280 : 500);
        EXPECT_EQ(ToolWind.top, c.stillOn && c.shown == 1 ? 700 : 60);
        if (gStereoDisplay) Choose(kMenuDisplay, 6);
        ASSERT_EQ(gStereoDisplay, 0);
        // The next switch on shows the kind now chosen.
        if (c.ok && !HardwareStereoKind(c.chosen)) {
            Choose(kMenuDisplay, 6);
            EXPECT_EQ(gStereoType, c.chosen);
            Choose(kMenuDisplay, 6);
        }
    }
}

// Switching the GL drawing off leaves hardware stereo first and clears the stereo kind.
TEST_F(StereoLayoutTest, GLOffLeavesHardwareStereo) {
    gStereoTypePrefs = 1;
    Choose(kMenuDisplay, 6);
    ASSERT_EQ(RenderW, 1280);
    EXPECT_EQ(DoCreateGLcontext(0), 0u);
    EXPECT_EQ(gStereoDisplay, 0);
    EXPECT_EQ(gStereoType, 0);
    EXPECT_EQ(RenderWithGL, 0);
    EXPECT_EQ(ctx, nullptr);
    EXPECT_EQ(RenderW, 500);
    EXPECT_EQ(ToolWind.top, 60);
}

} // namespace
} // namespace ormex
