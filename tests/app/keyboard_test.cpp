// The general keys of the graphic window, the tool window and the control panel.
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "align/align_select.h"
#include "align/msf.h"
#include "app/control_panel.h"
#include "app/idle.h"
#include "app/keyboard.h"
#include "app/map_window.h"
#include "app/menus.h"
#include "app/undo_replays.h"
#include "app/windows.h"
#include "app_fixtures.h"
#include "core/frame_state.h"
#include "core/undo.h"
#include "maps/maps.h"
#include "measure/centring.h"
#include "measure/pick.h"
#include "measure/pick_tools.h"
#include "model/mutation_state.h"
#include "model/pdb_in.h"
#include "model/rotolib.h"
#include "model/view.h"
#include "modelling/placement.h"
#include "render/camera.h"
#include "render/scene.h"
#include "settings/settings.h"
#include "side_windows_fixture.h"

namespace ormex {
namespace {

constexpr i8 kHome = 0x01, kHelp = 0x05, kTab = 0x09, kReturn = 0x0D, kEnter = 0x03, kEscape = 0x1B,
             kLeft = 0x1C, kRight = 0x1D, kUp = 0x1E, kDown = 0x1F, kForwardDelete = 0x7F;

class KeyboardTest : public SideWindowsTest {
  protected:
    void SetUp() override {
        SideWindowsTest::SetUp();
        OpenToolAndGraphicWindows();
        MakeTestLayer(0, 5);
        currentControlLayer = 0;
        CurTool = 3;
    }
    static void Key(i8 ch, u8 shift = 0, u8 control = 0, u8 option = 0, WindowRef w = nullptr) {
        DoKeyDown(w ? w : GraphicWind.window, ch, shift, control, option);
    }
};

TEST_F(KeyboardTest, TabAndShiftTabCycleTheMotionTools) {
    CurTool = 3;
    Key(kTab);
    EXPECT_EQ(CurTool, 1);
    Key(kTab, 1);
    EXPECT_EQ(CurTool, 3);
    Key(kTab, 1);
    EXPECT_EQ(CurTool, 2);
    Key(kTab, 0, 0, 0, ToolWind.window);
    EXPECT_EQ(CurTool, 3);
}

TEST_F(KeyboardTest, EscapeLeavesAPickToolAndRestoresTheMotionTool) {
    CurTool = 2;
    Key(kEscape);
    EXPECT_STREQ(gCommunicationString, "        Move All") << "nothing to leave";
    Angle();
    ASSERT_EQ(CurTool, 0);
    Key(kEscape);
    EXPECT_EQ(gWait4AtomSelectionFunc, kNoPick);
    EXPECT_EQ(gWait4AtomSelection, kNoPick);
    EXPECT_EQ(CurTool, 2);
    EXPECT_STREQ(gCommunicationString, "        Move All");
}

TEST_F(KeyboardTest, LettersChooseTheChainAndDigitsTypeAResidueNumber) {
    Key('b');
    EXPECT_EQ(gCurSelChain, 'B');
    Key(' ');
    EXPECT_EQ(gCurSelChain, ' ');
    Key('1');
    Key('2');
    EXPECT_EQ(KeyBufferIndex, 2);
    EXPECT_EQ(KeyBuffer[1], '2');
    headless::AdvanceTicks(31);
    Key('7');
    EXPECT_EQ(KeyBufferIndex, 1) << "a pause of more than 30 ticks starts a new number";
    EXPECT_EQ(KeyBuffer[0], '7');
    for (int i = 0; i < 15; ++i)
        Key('1');
    ASSERT_EQ(KeyBufferIndex, 16);
    Key('9');
    EXPECT_EQ(KeyBufferIndex, 1) << "the 17th digit begins a new number";
    EXPECT_EQ(KeyBuffer[0], '9');
}

TEST_F(KeyboardTest, ReturnShowsTheSelectionAndUndoRestoresTheDisplay) {
    MakeTestLayer(1, 3);
    for (u32 g : {1u, 3u})
        Group(0, g).flags |= kGroupSelected;
    Group(1, 0).flags |= kGroupSelected;
    Group(1, 1).flags &= ~static_cast<u32>(kGroupShown);
    Key(kReturn);
    EXPECT_EQ(GroupsWith(0, kGroupShown), (std::set<u32>{1, 3}));
    EXPECT_EQ(GroupsWith(1, kGroupShown), (std::set<u32>{0, 2})) << "other layers are left alone";
    EXPECT_EQ(UndoCode, 6);
    UpdateMenus();
    DoMenuCommand((static_cast<u32>(kMenuEdit) << 16) | 1);
    EXPECT_EQ(GroupsWith(0, kGroupShown), (std::set<u32>{0, 1, 2, 3, 4}));
    // Shift and Control: the selected groups are hidden, the others keep their state.
    Group(0, 0).flags &= ~static_cast<u32>(kGroupShown);
    Key(kReturn, 1, 1);
    EXPECT_EQ(GroupsWith(0, kGroupShown), (std::set<u32>{2, 4}));
    Key(kReturn, 1);
    EXPECT_EQ(GroupsWith(0, kGroupShown), (std::set<u32>{1, 2, 3, 4}))
        << "Shift adds the selection";
}

TEST_F(KeyboardTest, EnterTwiceLeavesEveryLayerAsItWas) {
    MakeTestLayer(1, 3);
    Group(0, 2).flags |= kGroupSelected;
    Group(1, 1).flags |= kGroupSelected;
    Key(kEnter);
    EXPECT_EQ(GroupsWith(0, kGroupShown), (std::set<u32>{0, 1, 3, 4}));
    EXPECT_EQ(GroupsWith(1, kGroupShown), (std::set<u32>{0, 2}));
    EXPECT_EQ(UndoCode, 0) << "no undo";
    Key(kEnter);
    EXPECT_EQ(GroupsWith(0, kGroupShown), (std::set<u32>{0, 1, 2, 3, 4}));
    EXPECT_EQ(GroupsWith(1, kGroupShown), (std::set<u32>{0, 1, 2}));
}

TEST_F(KeyboardTest, ControlTabShowsTheLayersOfTheBlinkCycleInTurn) {
    for (i16 l = 1; l <= 3; ++l)
        MakeTestLayer(l, 2);
    Key(kTab, 0, 1);
    for (i16 l = 0; l <= 3; ++l)
        EXPECT_TRUE(PDB[l].flags & kLayerVisible) << "no layer in the cycle: nothing";
    PDB[0].flags |= kLayerBlinkPlus; // always shown
    for (i16 l : {1, 3})
        PDB[l].flags |= kLayerBlinkPlus | kLayerBlinkMinus;
    auto visible = [] {
        std::set<i16> v;
        for (i16 l = 0; l <= nbLayer; ++l)
            if (PDB[l].flags & kLayerVisible) v.insert(l);
        return v;
    };
    Key(kTab, 0, 1);
    EXPECT_EQ(visible(), (std::set<i16>{0, 1}));
    Key(kTab, 1, 1);
    EXPECT_EQ(visible(), (std::set<i16>{0, 3}));
    Key(kTab, 0, 1);
    EXPECT_EQ(visible(), (std::set<i16>{0, 1}));
    EXPECT_EQ(lastBlinkingLayer, 1);
}

TEST_F(KeyboardTest, TheAnimationKeysAndAnyOtherKeyStopIt) {
    Key('<');
    EXPECT_EQ(gRockAndRoll, 1);
    Key('>');
    EXPECT_EQ(gRockAndRoll, 1) << "stopped by any key, started again by this one";
    Key('b');
    EXPECT_EQ(gRockAndRoll, 0);
}

TEST_F(KeyboardTest, ArrowsStepTheCentredGroupAroundTheLayer) {
    curCenterLayer = 0;
    curCenterGroup = 0;
    Key(kLeft);
    EXPECT_EQ(curCenterGroup, 4) << "from the first group to the last";
    EXPECT_DOUBLE_EQ(gViewMatrix[3][0], PDB[0].groups[4]->coords()[1][0]);
    EXPECT_EQ(GroupsWith(0, kGroupSelected), (std::set<u32>{4}));
    Key(kRight);
    EXPECT_EQ(curCenterGroup, 0);
    curCenterGroup = 40; // left over from a larger layer
    Key(kRight, 0, 0, 0, ToolWind.window);
    EXPECT_EQ(curCenterGroup, 40) << "the tool window does not step";
}

// The box a map is contoured in lies around the atom of the last centring (curCenterLayer,
// curCenterGroup, curCenterAtom), whichever layer it belongs to: a centring on a group moves
// it, centring on everything shown (the Display window's Centre, the Home key) does not, and
// the arrow keys step through the layer last centred on, not the current one. The map
// window's help tells the user so.
TEST_F(KeyboardTest, TheContourBoxCentreFollowsTheLastCentringAsTheMapHelpTells) {
    MakeTestLayer(1, 3);
    currentControlLayer = 0;
    CenterGroup(1, 1, 1, 0, 0);
    EXPECT_EQ(curCenterLayer, 1);
    EXPECT_EQ(curCenterGroup, 1);
    CenterVisibleGroups();
    Key(kHome);
    EXPECT_EQ(curCenterLayer, 1) << "centring on everything shown moved the box";
    EXPECT_EQ(curCenterGroup, 1);
    Key(kRight);
    EXPECT_EQ(curCenterLayer, 1);
    EXPECT_EQ(curCenterGroup, 2) << "the arrow steps through the layer last centred on";
    EXPECT_EQ(currentControlLayer, 0);

    std::ifstream help(std::string(ORMEX_BIN_DIR) + "/_stuff_/XtalInf.hlp");
    std::string text, line;
    while (std::getline(help, line))
        text += line + " ";
    for (std::string::size_type at; (at = text.find("  ")) != std::string::npos;)
        text.erase(at, 1);
    for (const char *said :
         {"the box around the atom the view was last centred on, whichever layer that atom belongs "
          "to",
          "centre the view on everything shown: they do not move the box",
          "step from group to group through the layer the view was last centred on, not through "
          "the current layer of the control panel",
          "after loading a second model and its map, centre on one of its atoms"})
        EXPECT_NE(text.find(said), std::string::npos) << "the map help does not say: " << said;
}

TEST_F(KeyboardTest, ForwardDeleteRemovesTheCurrentLayerAndWithOptionEveryLayer) {
    MakeTestLayer(1, 2);
    MakeTestLayer(2, 2);
    currentControlLayer = 1;
    Key(kForwardDelete);
    EXPECT_EQ(nbLayer, 1);
    EXPECT_STREQ(PDB[1].name, "layer2");
    Key(kForwardDelete, 0, 0, 1);
    EXPECT_EQ(nbLayer, -1);
    EXPECT_EQ(CurTool, 0);
}

TEST_F(KeyboardTest, UpAndDownInTheControlPanelStepThePointValueRange) {
    DoShowControlWindow(0);
    ASSERT_NE(ControlWind.window, nullptr);
    gMaxPointDrawableValue = 1.0f;
    gMinPointDrawableValue = 0.0f;
    Key(kUp, 0, 0, 0, ControlWind.window);
    Key(kUp, 1, 0, 0, ControlWind.window);
    EXPECT_FLOAT_EQ(gMaxPointDrawableValue, 1.1f);
    EXPECT_FLOAT_EQ(gMinPointDrawableValue, 0.1f);
}

// Layer 0 a template of five residues at columns 0 to 4, layer 1 a raw sequence of eight
// at columns 0 to 7: its last three face no template residue.
void MakeTemplateAndRawSequence() {
    MakeTestLayer(1, 8);
    PDB[1].flags |= kLayerRawSequence;
    gAlignRefSeq = 0;
}
// Every group of both layers placed in its column, shown and selected.
void ShowAndSelectAll() {
    for (i16 l = 0; l < 2; ++l)
        for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
            Group(l, g).alignColumn = static_cast<u16>(g);
            Group(l, g).flags |= kGroupShown | kGroupSelected;
        }
}

TEST_F(KeyboardTest, HomeHelpAndEqualsHideTheRawResiduesWithoutATemplateBeforeCentring) {
    MakeTemplateAndRawSequence();
    for (i8 key : {kHome, kHelp, static_cast<i8>('=')}) {
        ShowAndSelectAll();
        gMustRedrawWindow = 0;
        Key(key);
        EXPECT_EQ(GroupsWith(1, kGroupShown), (std::set<u32>{0, 1, 2, 3, 4})) << int(key);
        EXPECT_EQ(GroupsWith(1, kGroupSelected), (std::set<u32>{0, 1, 2, 3, 4})) << int(key);
        EXPECT_EQ(GroupsWith(0, kGroupSelected), (std::set<u32>{0, 1, 2, 3, 4})) << int(key);
        EXPECT_EQ(gMustRedrawWindow & 0x2F, 0x2Fu) << int(key);
        EXPECT_EQ(gRedrawControlWhichLayer, currentControlLayer);
    }
    // Nothing left to hide: the key only centres.
    gMustRedrawWindow = 0;
    Key(kHome);
    EXPECT_EQ(gMustRedrawWindow & 0x2E, 0u);
    EXPECT_EQ(GroupsWith(1, kGroupShown).size(), 5u);
}

TEST_F(KeyboardTest, HomeChangesNothingWithoutARawSequenceOrWithOneLayer) {
    MakeTemplateAndRawSequence();
    ShowAndSelectAll();
    PDB[1].flags &= ~static_cast<u32>(kLayerRawSequence);
    Key(kHome);
    EXPECT_EQ(GroupsWith(1, kGroupShown).size(), 8u);
    EXPECT_EQ(DeselectNonMatchingAA(), 0);
    nbLayer = 0; // only the template
    EXPECT_EQ(DeselectNonMatchingAA(), 0);
    nbLayer = 1;
}

// A current map of 2 x 2 x 2 values (a potential map when potential is set).
void MakeCurrentMap(i16 potential) {
    MapRecord &m = EMap[0];
    m.grid = static_cast<f32 *>(std::calloc(8, sizeof(f32)));
    m.sigma = 1.0f;
    m.level[0] = 1.0f;
    m.level[1] = -1.0f;
    m.potentialKind = potential;
    curEmap = 0;
    nbEmap = 1;
}

TEST_F(KeyboardTest, UpAndDownStepTheCurrentMapsContourAndShowItsLevel) {
    MakeCurrentMap(0);
    Key(kUp);
    EXPECT_FLOAT_EQ(EMap[0].level[0], 1.05f);
    EXPECT_STREQ(gAnswerString, "sigma: 1.05");
    Key(kDown, 1);
    EXPECT_FLOAT_EQ(EMap[0].level[1], -1.05f);
    EXPECT_FLOAT_EQ(EMap[0].level[0], 1.05f);
    EXPECT_STREQ(gAnswerString, "sigma: -1.05");
    CreateXtalWindow();
    ASSERT_NE(XtalWind.window, nullptr);
    Key(kDown, 0, 0, 0, XtalWind.window);
    EXPECT_FLOAT_EQ(EMap[0].level[0], 1.0f);
    EXPECT_STREQ(gAnswerString, "sigma: 1.00");
    // A potential map: level 1 up by 0.25 and level 2 down by 0.25, and the reverse.
    EMap[0].potentialKind = 1;
    Key(kUp);
    EXPECT_FLOAT_EQ(EMap[0].level[0], 1.25f);
    EXPECT_FLOAT_EQ(EMap[0].level[1], -1.30f);
    EXPECT_STREQ(gAnswerString, "sigma: 1.25");
    Key(kDown);
    EXPECT_FLOAT_EQ(EMap[0].level[0], 1.0f);
    EXPECT_FLOAT_EQ(EMap[0].level[1], -1.05f);
    // Forward delete in the map window removes the map; the arrows then do nothing to it.
    Key(kForwardDelete, 0, 0, 0, XtalWind.window);
    EXPECT_EQ(EMap[0].grid, nullptr);
    EXPECT_EQ(nbLayer, 0) << "the layer stays";
    gAnswerString[0] = 0;
    Key(kUp);
    EXPECT_STREQ(gAnswerString, "");
}

// A '*' steps a waiting mutation to the next rotamer whichever key typed it: the main keys'
// '*' comes with Shift (Shift+8), which must not turn it into a step back. Only Shift with
// the keypad's '*' steps back. The keys go through the event dispatch, as typed.
class RotamerKeyTest : public FolderMenuTest {
  protected:
    RotamerKeyTest() : FolderMenuTest("rotamerkey") {}
    void SetUp() override {
        FolderMenuTest::SetUp();
        ASSERT_NE(InitGlobals(), 0);
        headless::SetMessageStream(nullptr);
        OpenToolAndGraphicWindows();
    }
};

TEST_F(RotamerKeyTest, StarStepsToTheNextRotamerAndShiftWithTheKeypadStarBack) {
    const std::string library = std::string(ORMEX_BIN_DIR) + "/_stuff_/Rotolib.aa";
    ASSERT_EQ(LoadRotoLibFile(library.c_str()), kRotolibOK);
    gNbNMR2Load = 1;
    const std::string pdb = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
    ASSERT_EQ(LoadPdbLayers(pdb.c_str(), nullptr, 0), 1);
    currentControlLayer = 0;
    for (RedrawConsumer &c : gRedrawConsumers)
        c.draw = nullptr; // no 3D view to draw into
    gMutation.layer = 0;
    gMutation.group = 0; // Met 1, as the e2e run mutates it
    MutateSidechain('W', kBestRotamer);
    ASSERT_EQ(gMutateInProgress, 1);
    const u16 n = gMutation.rotamerCount;
    ASSERT_GT(n, 2);
    SelectWindow(GraphicWind.window);
    const auto star = [](u16 modifiers, bool keypad) {
        EventRecord e;
        e.what = kKeyDown;
        e.message = static_cast<u32>('*') | (keypad ? kKeypadKey : 0);
        e.modifiers = modifiers;
        e.window = GraphicWind.window;
        e.when = TickCount();
        DispatchEvent(e);
    };
    struct Case {
        const char *what;
        u16 modifiers;
        bool keypad;
        int step;
    } const cases[] = {
        {"main keys, Shift+8", kShiftKey, false, 1},
        {"main keys, a layout without Shift", 0, false, 1},
        {"keypad", 0, true, 1},
        {"Shift with the keypad", kShiftKey, true, -1},
        {"Shift and Caps Lock with the main keys", kShiftKey | kAlphaLock, false, 1},
    };
    for (const Case &c : cases) {
        const u16 before = gMutation.currentRotamer;
        star(c.modifiers, c.keypad);
        EXPECT_EQ(gMutation.currentRotamer, (before + n + c.step) % n) << c.what;
    }
    // Shift+8 three times from the last rotamer: round to the first, then on.
    gMutation.currentRotamer = static_cast<u16>(n - 1);
    for (u16 k = 0; k < 3; ++k)
        star(kShiftKey, false);
    EXPECT_EQ(gMutation.currentRotamer, 2);
    CancelMutation();
    FreeRotoLib();
}

TEST_F(KeyboardTest, NoGeneralKeysWithoutTheGraphicWindow) {
    WindowRef graphic = GraphicWind.window;
    GraphicWind.window = nullptr;
    DoKeyDown(graphic, kTab, 0, 0, 0);
    EXPECT_EQ(CurTool, 3);
    GraphicWind.window = graphic;
}

} // namespace
} // namespace ormex
