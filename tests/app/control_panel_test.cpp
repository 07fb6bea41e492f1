// The control panel: scroll positions per layer, groups brought into view, the header's
// whole-column changes by modifier keys, clicks and drags in the list, changes over the
// layers marked in the layers window with their undo and redo, the pop-ups and the drawing.
#include <algorithm>
#include <string>
#include <vector>

#include "app/color_menu.h"
#include "app/control_panel.h"
#include "app/panel_undo.h"
#include "core/undo.h"
#include "model/group_colors.h"
#include "model/structure_edit.h"
#include "model/view.h"
#include "platform/headless/headless.h"
#include "render/scene.h"
#include "settings/colors.h"
#include "settings/settings.h"
#include "side_windows_fixture.h"

namespace ormex {
namespace {

using Set = std::set<u32>;

// Window y of list row r while the list is scrolled to the top.
i16 RowY(i32 r) {
    return static_cast<i16>(94 + 12 * r);
}

class ControlPanelTest : public SideWindowsTest {
  protected:
    // Layers of n groups each; the panel opened on layer 0 with `visible` list lines.
    void Open(std::vector<u32> sizes, u16 visible = 0) {
        for (size_t l = 0; l < sizes.size(); ++l)
            MakeTestLayer(static_cast<i16>(l), sizes[l]);
        currentControlLayer = 0;
        if (visible) ControlWind.content.bottom = static_cast<i16>(98 + 12 * (visible - 1));
        DoShowControlWindow(0);
        ASSERT_NE(ControlWind.window, nullptr);
        if (visible) {
            ASSERT_EQ(ControlWind.visibleLines, visible);
        }
    }
    static i32 Scroll() { return GetControlValue(ControlWind.vScrollBar); }
    static void Click(i16 h, i16 v, u16 mods = 0) { ClickIn(ControlWind.window, h, v, mods); }
};

TEST_F(ControlPanelTest, EachLayerKeepsItsScrollPosition) {
    Open({300, 300});
    SetControlValue(ControlWind.vScrollBar, 40);
    ChangeCurrentControlLayer(1, kNone16);
    EXPECT_EQ(currentControlLayer, 1);
    EXPECT_EQ(Scroll(), 0);
    SetControlValue(ControlWind.vScrollBar, 7);
    ChangeCurrentControlLayer(0, kNone16);
    EXPECT_EQ(Scroll(), 40);
    ChangeCurrentControlLayer(1, kNone16);
    EXPECT_EQ(Scroll(), 7);
}

TEST_F(ControlPanelTest, AGroupAskedForComesToTheMiddleOfTheList) {
    Open({300}, 20);
    const struct {
        u16 group;
        i32 scroll;
    } cases[] = {{100, 90}, {5, 0}, {9, 0}, {10, 0}, {11, 1}, {299, 280}};
    for (const auto &c : cases) {
        ChangeCurrentControlLayer(0, c.group);
        EXPECT_EQ(Scroll(), c.scroll) << "group " << c.group;
        EXPECT_EQ(gRedrawControlWhichGroup, kNone16);
    }
}

TEST_F(ControlPanelTest, ScrollRangeFollowsTheLayer) {
    Open({5, 300}, 20);
    EXPECT_EQ(GetControlMaximum(ControlWind.vScrollBar), 0);
    ChangeCurrentControlLayer(1, kNone16);
    EXPECT_EQ(GetControlMaximum(ControlWind.vScrollBar), 280);
    // A layer index beyond the last layer becomes the last layer.
    ChangeCurrentControlLayer(9, kNone16);
    EXPECT_EQ(currentControlLayer, 1);
}

// Groups added to or removed from the current layer while the panel shows it: once the
// list is redrawn, its scroll range reaches the new last group (and no further).
TEST_F(ControlPanelTest, ScrollRangeFollowsGroupsAddedToTheCurrentLayer) {
    Open({300}, 20);
    ASSERT_EQ(GetControlMaximum(ControlWind.vScrollBar), 280);
    ASSERT_EQ(DoPasteHet(0, 0, 7), 0); // one group appended, as a paste does
    ASSERT_EQ(PDB[0].nbGroups, 301);
    ServeDeferredRedraws();
    EXPECT_EQ(GetControlMaximum(ControlWind.vScrollBar), 281);
    SetControlValue(ControlWind.vScrollBar, 281);
    EXPECT_EQ(Scroll(), 281) << "the appended group can be scrolled to";

    DeleteFragment(0, 0, 11, 0);
    ASSERT_EQ(PDB[0].nbGroups, 290);
    gMustRedrawWindow |= kRedrawControlList; // as the callers of a removal ask
    ServeDeferredRedraws();
    EXPECT_EQ(GetControlMaximum(ControlWind.vScrollBar), 270);
    EXPECT_LE(Scroll(), 270);
}

// The header's show column: titles (no extra key), plus row (Shift) and minus row (Shift
// and Control), with the modifiers held. Groups 0, 1, 2 selected; 1 and 3 shown.
TEST_F(ControlPanelTest, HeaderClicksByModifiers) {
    const struct {
        i16 y;
        u16 mods;
        Set shown;
        Set selected;
    } cases[] = {
        {70, 0, {0, 1, 2}, {0, 1, 2}},
        {70, kShiftKey, {0, 1, 2, 3}, {0, 1, 2}},
        {70, kShiftKey | kCmdKey, {0, 1, 2, 3}, {0, 1, 2}},
        {70, kShiftKey | kControlKey, {3}, {0, 1, 2}},
        {70, kShiftKey | kControlKey | kCmdKey, {3}, {0, 1, 2}},
        {70, kControlKey, {1, 3}, {1, 3}},
        {70, kCmdKey, {0, 1, 2, 3}, {0, 1, 2}},
        {70, kCmdKey | kControlKey, {0, 1, 2, 3}, {0, 1, 2}},
        {55, 0, {0, 1, 2, 3}, {0, 1, 2}}, // on the plus mark
        {55, kControlKey, {3}, {0, 1, 2}},
        {48, 0, {3}, {0, 1, 2}}, // on the minus mark
    };
    Open({6});
    for (const auto &c : cases) {
        for (u32 g = 0; g < 6; ++g)
            Group(0, g).flags =
                (g == 1 || g == 3 ? u32{kGroupShown} : 0u) | (g <= 2 ? u32{kGroupSelected} : 0u);
        Click(75, c.y, c.mods);
        EXPECT_EQ(GroupsWith(0, kGroupShown), c.shown) << "y " << c.y << " mods " << c.mods;
        EXPECT_EQ(GroupsWith(0, kGroupSelected), c.selected) << "y " << c.y << " mods " << c.mods;
        EXPECT_EQ(UndoCode, 6);
        EXPECT_EQ(UndoWhichFlag, kGroupShown);
        EXPECT_EQ(GroupsWith(0, kGroupParkB), (Set{1, 3}))
            << "the column before the change is parked";
    }
}

TEST_F(ControlPanelTest, HeaderClickOnLabelTitleWithControlSelectsTheLabelledGroups) {
    Open({6});
    Group(0, 0).flags |= kGroupSelected;
    Group(0, 2).flags |= kGroupLabelShown;
    Group(0, 4).flags |= kGroupLabelShown;
    Click(115, 70, kControlKey);
    EXPECT_EQ(GroupsWith(0, kGroupSelected), (Set{2, 4}));
}

TEST_F(ControlPanelTest, NameClicksSelectAGroupARangeAndToggleOne) {
    Open({40});
    Click(40, RowY(12));
    EXPECT_EQ(GroupsWith(0, kGroupSelected), (Set{12}));
    Click(40, RowY(20), kShiftKey);
    EXPECT_EQ(GroupsWith(0, kGroupSelected), (Set{12, 13, 14, 15, 16, 17, 18, 19, 20}));
    Click(40, RowY(15), kCmdKey);
    EXPECT_EQ(GroupsWith(0, kGroupSelected), (Set{12, 13, 14, 16, 17, 18, 19, 20}));
    EXPECT_EQ(UndoWhichFlag, kGroupSelected);
}

TEST_F(ControlPanelTest, ChainClickSelectsTheChainAndShiftClickSelectsOrClearsAll) {
    MakeTestLayer(0, 10, 'A');
    for (u32 g = 5; g < 10; ++g)
        Group(0, g).chain = 'B';
    currentControlLayer = 0;
    DoShowControlWindow(0);
    Click(5, RowY(7));
    EXPECT_EQ(GroupsWith(0, kGroupSelected), (Set{5, 6, 7, 8, 9}));
    Click(5, RowY(2), kShiftKey); // not selected: every group
    EXPECT_EQ(GroupsWith(0, kGroupSelected).size(), 10u);
    Click(5, RowY(2), kShiftKey); // selected: none
    EXPECT_TRUE(GroupsWith(0, kGroupSelected).empty());
}

TEST_F(ControlPanelTest, OptionClickOnAHelixCentresOnItWithoutChangingTheSelection) {
    Open({12});
    for (u32 g = 5; g <= 9; ++g)
        Group(0, g).flags |= kGroupHelix;
    Group(0, 0).flags |= kGroupSelected;
    Click(20, RowY(7), kOptionKey);
    EXPECT_EQ(GroupsWith(0, kGroupSelected), (Set{0}));
    // The box of the backbone slots of groups 5 to 9: x from 19.0 to 35.7, y from 0 to 3.
    EXPECT_NEAR(gViewMatrix[3][0], (19.0 + 35.7) / 2, 1e-9);
    EXPECT_NEAR(gViewMatrix[3][1], 1.5, 1e-9);
    EXPECT_EQ(UndoCode, 4);
    EXPECT_TRUE(gMustRedrawWindow & kRedrawGraphic);
}

TEST_F(ControlPanelTest, OptionClickOnANameCentresOnItsCAlpha) {
    Open({12});
    Click(40, RowY(4), kOptionKey);
    EXPECT_DOUBLE_EQ(gViewMatrix[3][0], 4 * 3.8 + 0.5); // slot 1
    EXPECT_DOUBLE_EQ(gViewMatrix[3][1], 1.0);
    EXPECT_EQ(curCenterGroup, 4);
    EXPECT_EQ(gRedrawControlWhichGroup, 4);
    EXPECT_TRUE(GroupsWith(0, kGroupSelected).empty());
}

TEST_F(ControlPanelTest, ShiftClickInTheSideColumnShowsEverySideChain) {
    Open({8});
    Click(95, RowY(3), kShiftKey);
    EXPECT_EQ(GroupsWith(0, kGroupSideChainShown).size(), 8u);
    Click(95, RowY(3), kShiftKey);
    EXPECT_TRUE(GroupsWith(0, kGroupSideChainShown).empty());
}

TEST_F(ControlPanelTest, AClickBelowTheLastGroupChangesNothing) {
    Open({3});
    UndoCode = 0;
    Click(75, RowY(5));
    EXPECT_EQ(GroupsWith(0, kGroupShown).size(), 3u);
    EXPECT_EQ(UndoCode, 0);
}

// A drag down the show column hides every row swept; the click alone hides one group;
// undo gives back the state before, redo the state after.
TEST_F(ControlPanelTest, DragInTheShowColumnHidesTheRowsSweptAndUndoRestoresThem) {
    Open({20});
    headless::QueueWait(2);
    headless::QueueDrag(ControlWind.window, Point{75, RowY(3)}, Point{75, RowY(7)}, 12);
    RunScript();
    EXPECT_EQ(GroupsWith(0, kGroupShown),
              (Set{0, 1, 2, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    ASSERT_EQ(UndoCode, 6);
    SwapParkedFlags();
    EXPECT_EQ(GroupsWith(0, kGroupShown).size(), 20u);
    SwapParkedFlags();
    EXPECT_EQ(GroupsWith(0, kGroupShown).size(), 15u);
    headless::QueueClick(ControlWind.window, Point{75, RowY(0)});
    RunScript();
    EXPECT_FALSE(Group(0, 0).flags & kGroupShown);
    EXPECT_TRUE(Group(0, 1).flags & kGroupShown);
    EXPECT_TRUE(headless::Failures().empty());
}

// Shift-Control reaches every layer marked in the layers window (0 and 2, not the current
// layer 1). Undo restores every layer that changed, redo changes them again.
TEST_F(ControlPanelTest, AChangeOverTheMarkedLayersIsUndoneOnEachOfThem) {
    Open({4, 4, 4});
    PDB[0].flags |= kLayerMarked;
    PDB[2].flags |= kLayerMarked;
    ChangeCurrentControlLayer(1, kNone16);
    Click(75, RowY(0), kShiftKey | kControlKey);
    EXPECT_TRUE(GroupsWith(0, kGroupShown).empty());
    EXPECT_EQ(GroupsWith(1, kGroupShown).size(), 4u);
    EXPECT_TRUE(GroupsWith(2, kGroupShown).empty());
    EXPECT_EQ(undoLayersConcerned, kUndoAllLayers);
    SwapParkedFlags();
    for (i16 l = 0; l <= 2; ++l)
        EXPECT_EQ(GroupsWith(l, kGroupShown).size(), 4u) << "layer " << l;
    SwapParkedFlags();
    EXPECT_TRUE(GroupsWith(0, kGroupShown).empty());
    EXPECT_EQ(GroupsWith(1, kGroupShown).size(), 4u);
    EXPECT_TRUE(GroupsWith(2, kGroupShown).empty());
}

TEST_F(ControlPanelTest, AColourOverTheMarkedLayersIsUndoneOnEachOfThem) {
    Open({3, 3, 3});
    gControlPanelColorKind = kTargetRibbon;
    for (i16 l = 0; l <= 2; ++l)
        for (u32 g = 0; g < 3; ++g)
            Group(l, g).ribbonColor = 1000 + 10 * l + g;
    PDB[0].flags |= kLayerMarked;
    PDB[2].flags |= kLayerMarked;
    ChangeCurrentControlLayer(1, kNone16);
    const RGBColor red{0xFFFF, 0, 0};
    headless::AnswerColor(red);
    Click(168, RowY(1), kOptionKey | kControlKey);
    const u32 redIndex = Color2Index(red);
    for (i16 l : {0, 2})
        for (u32 g = 0; g < 3; ++g)
            EXPECT_EQ(Group(l, g).ribbonColor, redIndex);
    for (u32 g = 0; g < 3; ++g)
        EXPECT_EQ(Group(1, g).ribbonColor, 1010 + g);
    EXPECT_EQ(UndoCode, 13);
    SwapParkedColors();
    for (i16 l = 0; l <= 2; ++l)
        for (u32 g = 0; g < 3; ++g)
            EXPECT_EQ(Group(l, g).ribbonColor, 1000 + 10 * l + g) << l << " " << g;
    SwapParkedColors();
    for (u32 g = 0; g < 3; ++g)
        EXPECT_EQ(Group(2, g).ribbonColor, redIndex);
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(ControlPanelTest, ACancelledColourPickerColoursTheGroupByElement) {
    Open({4});
    gControlPanelColorKind = kTargetBackboneAndSide;
    Group(0, 2).sideColor = Group(0, 2).backboneColor = 77;
    headless::AnswerColorCancel();
    Click(168, RowY(2));
    const u32 background = Color2Index(Q3DbgColor);
    EXPECT_EQ(Group(0, 2).sideColor, background);
    EXPECT_EQ(Group(0, 2).backboneColor, background);
    EXPECT_EQ(Group(0, 2).savedColor, 77u) << "saved for undo";
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(ControlPanelTest, TheLayerPopUpNeedsTwoLayers) {
    Open({3});
    gRedrawControlWhichLayer = 0;
    Click(90, 8); // one layer: no pop-up (an unforeseen pop-up would fail the run)
    EXPECT_TRUE(headless::Failures().empty());
    MakeTestLayer(1, 3);
    headless::AnswerPopUp(2);
    Click(90, 8);
    EXPECT_EQ(gRedrawControlWhichLayer, 1);
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(ControlPanelTest, ThePopUpsChooseTheDotsKindAndTheColourTarget) {
    BuildMenuBar();
    Open({3});
    Group(0, 1).flags |= kGroupPointCloud;
    headless::AnswerPopUp(4);
    Click(135, 80);
    EXPECT_EQ(gControlPanelOtherKind, 3);
    EXPECT_EQ(DotsFlagOfKind(gControlPanelOtherKind), kGroupPointCloud);
    gColorPointsByType = 0;
    Click(135, 80, kShiftKey); // with the point cloud, Shift switches the colouring by type
    EXPECT_EQ(gColorPointsByType, 1);
    headless::AnswerPopUp(4);
    Click(170, 80);
    EXPECT_EQ(gControlPanelColorKind, kTargetRibbon);
    EXPECT_EQ(GetMenuItemText(GetMenuHandle(kMenuColor), 1), "Ribbon");
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(ControlPanelTest, TheListShowsTicksAndColourBoxes) {
    Open({4});
    const u32 background = Color2Index(Q3DbgColor);
    const RGBColor green{0, 0xFFFF, 0};
    Group(0, 0).flags = kGroupShown | kGroupSideChainShown | kGroupSelected;
    Group(0, 0).sideColor = Color2Index(green);
    Group(0, 1).flags = kGroupLabelShown;
    Group(0, 1).sideColor = background;
    Group(0, 2).sideColor = kColorIndexPending;
    Canvas *c = GetWindowCanvas(ControlWind.window);
    c->SetRecording(true);
    Draw_ControlWindow(0, 0, 0);
    std::vector<std::string> at;
    for (const CanvasCall &call : c->Calls())
        if (call.op == "DrawString")
            at.push_back(call.text + "@" + std::to_string(call.args[0]) + "," +
                         std::to_string(call.args[1]));
    auto drawn = [&](const std::string &s) {
        return std::find(at.begin(), at.end(), s) != at.end();
    };
    const std::string tick = "\xC3";
    EXPECT_TRUE(drawn(tick + "@70,98"));
    EXPECT_TRUE(drawn(tick + "@90,98"));
    EXPECT_FALSE(drawn(tick + "@110,98"));
    EXPECT_TRUE(drawn(tick + "@110,110"));
    EXPECT_TRUE(drawn("ALA1   @26,98"));
    EXPECT_TRUE(drawn("-@169,110")) << "coloured by element";
    EXPECT_EQ(c->GetPixel(170, 92), 0x00FF00u);
    EXPECT_EQ(c->GetPixel(170, 116), 0x000000u) << "a colour about to be chosen";
    // The selected group's name is red, the other names black.
    auto nameHas = [&](i32 row, u32 colour) {
        for (i16 v = static_cast<i16>(88 + 12 * row); v < 100 + 12 * row; ++v)
            for (i16 h = 26; h < 65; ++h)
                if (c->GetPixel(h, v) == colour) return true;
        return false;
    };
    EXPECT_TRUE(nameHas(0, 0xFF0000));
    EXPECT_FALSE(nameHas(1, 0xFF0000));
    EXPECT_TRUE(nameHas(1, 0x000000));
}

// The arrows of the scroll bar move the list by one row and draw only the row uncovered:
// the list then looks exactly as when it is drawn whole. The pages step the visible lines.
TEST_F(ControlPanelTest, ScrollArrowsMoveTheListByOneRowAndPagesByAScreen) {
    Open({300}, 20);
    for (u32 g = 0; g < 300; g += 3)
        Group(0, g).flags |= kGroupSideChainShown;
    Draw_ControlWindow(0, 0, 0);
    const Rect bar = GetControlBounds(ControlWind.vScrollBar);
    const Point down{static_cast<i16>(bar.left + 7), static_cast<i16>(bar.bottom - 5)};
    const Point pageDown{static_cast<i16>(bar.left + 7), static_cast<i16>(bar.bottom - 40)};
    Canvas *c = GetWindowCanvas(ControlWind.window);
    auto listPixels = [&] {
        std::vector<u32> px;
        for (i16 v = kPanelListTop; v < ControlWind.content.bottom - 4; ++v)
            for (i16 h = 0; h < ControlWind.content.right; ++h)
                px.push_back(c->GetPixel(h, v));
        return px;
    };
    for (int i = 0; i < 2; ++i) {
        headless::QueueClick(ControlWind.window, down);
        RunScript();
    }
    EXPECT_EQ(Scroll(), 2);
    const std::vector<u32> stepped = listPixels();
    Draw_ControlWindow(0, 0, 0);
    EXPECT_EQ(stepped, listPixels()) << "the rows moved and the one drawn make the whole list";
    headless::QueueClick(ControlWind.window, pageDown);
    RunScript();
    EXPECT_EQ(Scroll(), 22);
    const Point up{static_cast<i16>(bar.left + 7), static_cast<i16>(bar.top + 5)};
    headless::QueueClick(ControlWind.window, up);
    RunScript();
    EXPECT_EQ(Scroll(), 21);
    const std::vector<u32> steppedUp = listPixels();
    Draw_ControlWindow(0, 0, 0);
    EXPECT_EQ(steppedUp, listPixels());
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(ControlPanelTest, ResizingKeepsWholeRowsAndOnlyTheLastOfARunCounts) {
    Open({300});
    EventRecord later;
    later.what = kWindowResized;
    later.window = ControlWind.window;
    PostEvent(later);
    const i16 before = ControlWind.content.bottom;
    GrowControlPanel(200, 500);
    EXPECT_EQ(ControlWind.content.bottom, before) << "a later size is already queued";
    FlushEvents(kEveryEvent);
    GrowControlPanel(200, 500);
    EXPECT_EQ(ControlWind.content.bottom, 492);
    EXPECT_EQ(GetWindowContentRect(ControlWind.window).bottom, 492);
    EXPECT_EQ(ControlWind.visibleLines, 33);
    EXPECT_EQ(GetControlBounds(ControlWind.vScrollBar).bottom, kPanelBarTop + 492 - 92);
    EXPECT_EQ(GetControlMaximum(ControlWind.vScrollBar), 300 - 33);
    GrowControlPanel(200, 100);
    EXPECT_EQ(ControlWind.content.bottom, kPanelMinHeight);
}

// The layer's name in the title band: a short one centred as before, a long one cut so that
// it ends before the layer pop-up's mark and starts inside the window.
TEST(ControlPanelHeader, ALongLayerNameIsCutBeforeThePopUpMark) {
    Canvas c(1, 1);
    c.TextFont(kSansFont);
    c.TextSize(10);
    const i16 right = 185;
    const HeaderText shortName = PanelLayerName("1ubi", right, true);
    EXPECT_EQ(shortName.text, "1ubi");
    EXPECT_EQ(shortName.h, (right - c.StringWidth("1ubi")) / 2);
    const std::string longName(67, 'N');
    for (bool mark : {true, false}) {
        const HeaderText t = PanelLayerName(longName, right, mark);
        ASSERT_FALSE(t.text.empty());
        EXPECT_EQ(longName.rfind(t.text, 0), 0u) << "the start of the name is shown";
        EXPECT_GE(t.h, 0);
        EXPECT_LE(t.h + c.StringWidth(t.text), mark ? right - 14 : right - 2);
    }
}

// The header's column band at the fonts in use: no text's ink runs into another's (a blank
// column at least between texts on common rows), every text stays inside the window and
// inside the band, whatever the pop-ups show.
TEST(ControlPanelHeader, NoTextOfTheColumnBandRunsIntoAnother) {
    struct Ink {
        std::string text;
        i16 left = 9999, top = 9999, right = -1, bottom = -1;
    };
    const auto inkOf = [](const HeaderText &t) {
        Canvas c(400, 120);
        c.TextFont(kSansFont);
        c.TextFace(kPlainStyle);
        c.TextSize(t.size);
        c.MoveTo(t.h, t.v);
        c.DrawString(t.text);
        Ink ink{t.text};
        for (i16 v = 0; v < 120; ++v)
            for (i16 h = 0; h < 400; ++h)
                if (c.GetPixel(h, v) != 0xFFFFFF) {
                    ink.left = std::min(ink.left, h);
                    ink.right = std::max(ink.right, h);
                    ink.top = std::min(ink.top, v);
                    ink.bottom = std::max(ink.bottom, v);
                }
        return ink;
    };
    const i16 right = 185; // the panel's list width; the window is 15 pixels wider
    for (i16 dots : {0, 1, 2, 3})
        for (i16 colour : {0, 1, 2, 3, 4, 5}) {
            gControlPanelOtherKind = dots;
            gControlPanelColorKind = colour;
            gCurSelChain = 'W';
            std::vector<Ink> inks;
            for (const HeaderText &t : ControlHeaderTexts(right))
                if (t.text != " ") inks.push_back(inkOf(t));
            for (const Ink &a : inks) {
                ASSERT_LE(a.left, a.right) << a.text << " draws nothing";
                EXPECT_GE(a.left, 0) << a.text;
                EXPECT_LT(a.right, right + 15) << a.text;
                EXPECT_GT(a.top, 38) << a.text << " reaches the line over the band";
                EXPECT_LT(a.bottom, kPanelBarTop) << a.text << " reaches the band's bottom line";
            }
            for (size_t i = 0; i < inks.size(); ++i)
                for (size_t j = i + 1; j < inks.size(); ++j) {
                    const Ink &a = inks[i], &b = inks[j];
                    const bool rowsShared = a.top <= b.bottom && b.top <= a.bottom;
                    const bool touching = a.left <= b.right + 1 && b.left <= a.right + 1;
                    EXPECT_FALSE(rowsShared && touching)
                        << '"' << a.text << "\" and \"" << b.text << "\" (dots " << dots
                        << ", colour " << colour << ")";
                }
        }
}

} // namespace
} // namespace ormex
