// The Select menu's two pick tools and the frame's part of the centring pick, driven by
// picks stored as the protocol stores them.
#include <cmath>
#include <set>

#include "app/control_panel.h"
#include "app/menus.h"
#include "app/pick_commands.h"
#include "core/frame_state.h"
#include "measure/pick.h"
#include "measure/pick_tools.h"
#include "model/group_colors.h"
#include "model/view.h"
#include "side_windows_fixture.h"

namespace ormex {
namespace {

// Each test starts with layer 0 holding five groups, layer 1 holding three, and layer 0 current.
// Picks skip the mouse and hit testing except in the centring test, which goes through
// DoSelectAtom.
class PickCommandsTest : public SideWindowsTest {
  protected:
    void SetUp() override {
        SideWindowsTest::SetUp();
        BuildMenuBar(); // registers the pick items and handlers
        MakeTestLayer(0, 5);
        MakeTestLayer(1, 3);
        currentControlLayer = 0;
    }
    // The command carries the menu in its high 16 bits and the item in its low 16. The modifiers
    // must be set before the call and are cleared after it, so a later pick can only learn of
    // Control or Shift from what the tool stored when it was chosen.
    static void Choose(i16 menu, i16 item, u16 modifiers = 0) {
        gEvent.modifiers = modifiers;
        UpdateMenus();
        DoMenuCommand((static_cast<u32>(menu) << 16) | static_cast<u16>(item));
        gEvent.modifiers = 0;
    }
    // A pick of group g of layer l handed to the pending tool, as DoSelectAtom does.
    static void Pick(i16 l, u16 g) {
        const f64 *p = PDB[l].groups[g]->coords()[1];
        // The record must be in the pending slot before the handler runs, since the handlers are
        // passed only key states. Its last field, 1, is the same atom index the coordinates were
        // read from.
        gPickAtom[gWait4AtomSelection] = PickRecord{l, p[0], p[1], p[2], g, 1};
        switch (gWait4AtomSelectionFunc) {
        case 18:
            DoSelectSameColor(gWait4AtomSelectionControlKey, gWait4AtomSelectionShiftKey);
            break;
        case 19:
            DoSelectPickOnScreen(0, gWait4AtomSelectionControlKey);
            break;
        default:
            FAIL() << "no tool";
        }
    }
};

TEST_F(PickCommandsTest, PickOnScreenAddsOneGroupPerPickUntilEscape) {
    // Selected beforehand so that the clearing by the tool's start can be seen.
    Group(0, 4).flags |= kGroupSelected;
    Choose(kMenuSelect, 11);
    EXPECT_EQ(gWait4AtomSelectionFunc, 19);
    EXPECT_TRUE(GroupsWith(0, kGroupSelected).empty())
        << "without add mode the layer is deselected";
    Pick(0, 1);
    Pick(0, 3);
    EXPECT_EQ(GroupsWith(0, kGroupSelected), (std::set<u32>{1, 3}));
    EXPECT_STREQ(gAnswerString, "nb Selected: 2");
    Pick(1, 0);
    EXPECT_TRUE(GroupsWith(1, kGroupSelected).empty()) << "another layer without Control: refused";
    EXPECT_EQ(gWait4AtomSelectionFunc, 19) << "the tool stays";
    // Ending the tool leaves groups 1 and 3 selected, which the add mode check below relies on.
    KillSelectionMode();
    Choose(kMenuSelect, 11, kControlKey);
    EXPECT_TRUE(GroupsWith(0, kGroupSelected).empty() == false) << "Control is add mode";
    Pick(1, 2);
    EXPECT_EQ(GroupsWith(1, kGroupSelected), (std::set<u32>{2})) << "with Control any layer";
}

TEST_F(PickCommandsTest, SameColourSelectsTheGroupsOfThePickedColour) {
    gControlPanelColorKind = kTargetBackbone;
    // Odd groups get 7 and even ones 8, so picking group 3 must select 1 and 3 and drop group 0.
    for (u32 g = 0; g < 5; ++g)
        Group(0, g).backboneColor = g % 2 ? 7 : 8;
    // All of layer 1 matches the picked colour, so a selection reaching beyond the current layer
    // would show.
    for (u32 g = 0; g < 3; ++g)
        Group(1, g).backboneColor = 7;
    Group(0, 0).flags |= kGroupSelected;
    Choose(kMenuSelect, 17);
    EXPECT_EQ(gWait4AtomSelectionFunc, 18);
    Pick(0, 3);
    EXPECT_EQ(GroupsWith(0, kGroupSelected), (std::set<u32>{1, 3}));
    EXPECT_TRUE(GroupsWith(1, kGroupSelected).empty()) << "the current layer only";
    EXPECT_EQ(gWait4AtomSelectionFunc, kNoPick) << "one pick, then the tool leaves";
    // Shift: every layer when none is marked in the layers window; Option: add mode.
    PDB[0].flags &= ~static_cast<u32>(kLayerMarked);
    PDB[1].flags &= ~static_cast<u32>(kLayerMarked);
    // Group 0 has colour 8 and cannot match the pick of group 1, so only add mode can keep it
    // selected.
    Group(0, 0).flags |= kGroupSelected;
    Choose(kMenuSelect, 17, kShiftKey | kOptionKey);
    Pick(0, 1);
    EXPECT_EQ(GroupsWith(0, kGroupSelected), (std::set<u32>{0, 1, 3}));
    EXPECT_EQ(GroupsWith(1, kGroupSelected), (std::set<u32>{0, 1, 2}));
}

// Depth is ignored. For (8.1, 1) this gives x = 81 and y = 10 + 100 = 110, the point clicked
// below; rounding keeps a product just under 81 from becoming 80.
void TenPixelsPerAngstrom(i16 out[2], const f64 q[3]) {
    out[0] = static_cast<i16>(std::lround(q[0] * 10));
    out[1] = static_cast<i16>(std::lround(q[1] * 10 + 100));
}

TEST_F(PickCommandsTest, TheCentringPickPointsTheControlPanelAtThePickedGroup) {
    DoShowControlWindow(0);
    currentControlLayer = 1;
    SetPickProjection(&TenPixelsPerAngstrom);
    CurTool = 1;
    CenterOnAtom();
    // The CA of group 2 of layer 1 (the control layer is searched first) at (8.1, 1).
    DoSelectAtom(0, 81, 110, 0);
    SetPickProjection(nullptr);
    EXPECT_EQ(gRedrawControlWhichLayer, 1);
    EXPECT_EQ(gRedrawControlWhichGroup, 2);
    EXPECT_EQ(curCenterLayer, 1);
    EXPECT_EQ(curCenterGroup, 2);
    EXPECT_DOUBLE_EQ(gViewMatrix[3][0], 8.1);
    EXPECT_EQ(gWait4AtomSelectionFunc, kNoPick);
    EXPECT_EQ(CurTool, 1);
}

TEST_F(PickCommandsTest, TheBuildMenuStartsTheHbondTools) {
    Choose(kMenuBuild, 11);
    EXPECT_EQ(gWait4AtomSelectionFunc, 11);
    // Chosen while the first tool is still waiting: the new tool replaces it without a
    // KillSelectionMode between.
    Choose(kMenuBuild, 17);
    EXPECT_EQ(gWait4AtomSelectionFunc, 12);
    EXPECT_STREQ(gCommunicationString, "Pick one atom (or hit 'esc')");
}

} // namespace
} // namespace ormex
