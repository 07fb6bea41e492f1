// The layers information window: its size for the number of layers, the switch columns with
// and without modifiers, the blink-cycle column, selection by organism and by layer group,
// the entries of the column titles, the waters switch, scrolling to a layer, and resizing.
#include <cstdio>
#include <string>
#include <vector>

#include "app/events.h"
#include "app/idle.h"
#include "app/layers_window.h"
#include "app/window_records.h"
#include "dialogs/entry_dialogs.h"
#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "side_windows_fixture.h"

namespace ormex {
namespace {

using Set = std::set<i16>;

// Window y of row r of the list while it is scrolled to the top (line height 12).
i16 LayerY(i32 r) {
    return static_cast<i16>(20 + 12 * r);
}
constexpr i16 kTitleY = 8;

class LayersWindowTest : public SideWindowsTest {
  protected:
    void Open(int layers) {
        for (i16 l = 0; l < layers; ++l)
            MakeTestLayer(l, 3);
        currentControlLayer = 0;
        CreateLayerWindow();
        ASSERT_NE(LayerWind.window, nullptr);
    }
    static Set LayersWith(u32 flag) {
        Set out;
        for (i16 l = 0; l <= nbLayer; ++l)
            if (PDB[l].flags & flag) out.insert(l);
        return out;
    }
    static i32 Click(i16 x, i16 y, u16 mods = 0) {
        gEvent.modifiers = mods;
        return DoLayerWindClick(x, y);
    }
};

TEST_F(LayersWindowTest, HeightFollowsTheNumberOfLayersUpToFive) {
    const struct {
        int layers, lineHeight, height;
    } cases[] = {{1, 12, 34},  {3, 12, 58}, {5, 12, 82}, {6, 12, 83},
                 {10, 12, 83}, {3, 8, 46},  {10, 8, 63}};
    for (const auto &c : cases)
        EXPECT_EQ(LayerWindowHeight(c.layers, c.lineHeight), c.height) << c.layers;
}

TEST_F(LayersWindowTest, TenLayersScrollOverThoseThatDoNotFit) {
    Open(10);
    EXPECT_EQ(LayerWind.content.bottom, 83);
    EXPECT_EQ(LayerWind.visibleLines, 5);
    EXPECT_EQ(GetControlMaximum(LayerWind.vScrollBar), 5);
    EXPECT_EQ(GetWindowContentRect(LayerWind.window).right, kLayerWindowWidth + 15);
    AutoScrollLayerInfo(7);
    EXPECT_EQ(GetControlValue(LayerWind.vScrollBar), 3);
    AutoScrollLayerInfo(5);
    EXPECT_EQ(GetControlValue(LayerWind.vScrollBar), 3) << "already visible";
    AutoScrollLayerInfo(1);
    EXPECT_EQ(GetControlValue(LayerWind.vScrollBar), 1);
    // Row 2 of the window is now layer 3.
    Click(370, LayerY(2));
    EXPECT_FALSE(PDB[3].flags & kLayerVisible);
}

TEST_F(LayersWindowTest, ThreeLayersFitWithoutScrolling) {
    Open(3);
    EXPECT_EQ(LayerWind.content.bottom, 58);
    EXPECT_EQ(LayerWind.visibleLines, 3);
    EXPECT_EQ(GetControlMaximum(LayerWind.vScrollBar), 0);
}

TEST_F(LayersWindowTest, ShiftClickOnVisSwitchesEveryLayer) {
    Open(3);
    PDB[1].flags &= ~kLayerVisible;
    Click(370, LayerY(1), kShiftKey);
    EXPECT_EQ(LayersWith(kLayerVisible), (Set{0, 1, 2}));
    Click(370, LayerY(2), kShiftKey);
    EXPECT_TRUE(LayersWith(kLayerVisible).empty());
    Click(370, LayerY(0)); // without modifiers: that layer only
    EXPECT_EQ(LayersWith(kLayerVisible), (Set{0}));
    EXPECT_TRUE(gMustRedrawWindow & kRedrawGraphic);
}

TEST_F(LayersWindowTest, ClickOnASwitchTitleCopiesTheMarksOntoIt) {
    Open(4);
    PDB[1].flags |= kLayerMarked;
    PDB[3].flags |= kLayerMarked;
    Click(370, kTitleY);
    EXPECT_EQ(LayersWith(kLayerVisible), (Set{1, 3}));
    Click(310, kTitleY); // "sel": the marks are inverted
    EXPECT_EQ(LayersWith(kLayerMarked), (Set{0, 2}));
}

TEST_F(LayersWindowTest, TheCycleColumnStepsMinusTickPlus) {
    Open(3);
    const u32 minus = kLayerBlinkMinus, plus = kLayerBlinkPlus;
    const u32 expected[] = {minus, minus | plus, plus, minus};
    for (u32 state : expected) {
        Click(670, LayerY(1));
        EXPECT_EQ(PDB[1].flags & (minus | plus), state);
    }
    EXPECT_EQ(PDB[0].flags & (minus | plus), 0u);
    // With Shift every layer gets the clicked layer's next state.
    Click(670, LayerY(1), kShiftKey);
    for (i16 l = 0; l < 3; ++l)
        EXPECT_EQ(PDB[l].flags & (minus | plus), minus | plus) << l;
    // On the title the marked layers get the next state of the first marked layer.
    PDB[0].flags = (PDB[0].flags & ~(minus | plus)) | plus;
    PDB[0].flags |= kLayerMarked;
    PDB[2].flags |= kLayerMarked;
    Click(670, kTitleY);
    EXPECT_EQ(PDB[0].flags & (minus | plus), minus);
    EXPECT_EQ(PDB[1].flags & (minus | plus), minus | plus);
    EXPECT_EQ(PDB[2].flags & (minus | plus), minus);
}

TEST_F(LayersWindowTest, TheCycleMarksAreDrawn) {
    Open(3);
    PDB[0].flags |= kLayerBlinkMinus;
    PDB[1].flags |= kLayerBlinkMinus | kLayerBlinkPlus;
    PDB[2].flags |= kLayerBlinkPlus;
    Canvas *c = GetWindowCanvas(LayerWind.window);
    c->SetRecording(true);
    DrawLayerWind();
    std::vector<std::string> drawn;
    for (const CanvasCall &call : c->Calls())
        if (call.op == "DrawString" && call.args[0] == 670)
            drawn.push_back(call.text + "@" + std::to_string(call.args[1]));
    EXPECT_EQ(drawn, (std::vector<std::string>{"-@25", "\xC3@37", "+@49"}));
}

// A layer name longer than the 16 characters the window shows ends in an ellipsis; one of 16
// is shown whole.
TEST_F(LayersWindowTest, ACutNameEndsInAnEllipsis) {
    Open(2);
    std::snprintf(PDB[0].name, sizeof PDB[0].name, "%s", "non_zero_origin_map");
    std::snprintf(PDB[1].name, sizeof PDB[1].name, "%s", "sixteen_chars_16");
    EXPECT_EQ(TextsDrawnAt(LayerWind.window, 10, DrawLayerWind),
              (std::vector<std::string>{"non_zero_origin_\x85", "sixteen_chars_16"}));
}

TEST_F(LayersWindowTest, SelectionByOrganism) {
    Open(4);
    const i32 taxa[] = {9606, 10090, 9606, 9606};
    for (i16 l = 0; l < 4; ++l)
        PDB[l].taxon = taxa[l];
    Click(200, LayerY(0));
    EXPECT_EQ(LayersWith(kLayerMarked), (Set{0, 2, 3}));
    PDB[1].flags |= kLayerMarked;
    Click(200, LayerY(2), kControlKey); // a marked human layer: every human layer leaves
    EXPECT_EQ(LayersWith(kLayerMarked), (Set{1}));
    Click(200, LayerY(3), kControlKey); // an unmarked one: they are added
    EXPECT_EQ(LayersWith(kLayerMarked), (Set{0, 1, 2, 3}));
}

TEST_F(LayersWindowTest, TheGroupTitleProposesTheNextNumberAndRefusesNumbersOutOfRange) {
    Open(3);
    PDB[0].layerGroup = 3;
    PDB[1].layerGroup = 5;
    PDB[2].layerGroup = 1;
    currentControlLayer = 2;
    headless::AnswerDialog(kGetRealDialog, {headless::DialogStep::Hit(1)});
    Click(340, kTitleY);
    EXPECT_EQ(PDB[2].layerGroup, 6) << "the proposed number, one more than the largest";
    headless::AnswerDialog(kGetRealDialog,
                           {headless::DialogStep::SetText(4, "7.9"), headless::DialogStep::Hit(1)});
    Click(340, kTitleY);
    EXPECT_EQ(PDB[2].layerGroup, 7);
    for (const char *bad : {"-3", "70000"}) {
        headless::ClearFailures();
        const size_t messages = headless::Messages().size();
        headless::AnswerDialog(
            kGetRealDialog, {headless::DialogStep::SetText(4, bad), headless::DialogStep::Hit(1)});
        Click(340, kTitleY);
        EXPECT_EQ(PDB[2].layerGroup, 7) << bad;
        ASSERT_EQ(headless::Messages().size(), messages + 1) << bad;
    }
    // With Shift the marked layers get the number; a click on a row selects by number.
    PDB[0].flags |= kLayerMarked;
    PDB[1].flags |= kLayerMarked;
    headless::AnswerDialog(kGetRealDialog,
                           {headless::DialogStep::SetText(4, "12"), headless::DialogStep::Hit(1)});
    Click(340, kTitleY, kShiftKey);
    EXPECT_EQ(PDB[0].layerGroup, 12);
    EXPECT_EQ(PDB[1].layerGroup, 12);
    EXPECT_EQ(PDB[2].layerGroup, 7);
    Click(340, LayerY(2));
    EXPECT_EQ(LayersWith(kLayerMarked), (Set{2}));
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(LayersWindowTest, TheTaxonTitleTakesANumberTyped) {
    Open(2);
    currentControlLayer = 1;
    headless::AnswerDialog(kGetStringDialog, {headless::DialogStep::SetText(4, "10090"),
                                              headless::DialogStep::Hit(1)});
    Click(200, kTitleY);
    EXPECT_EQ(PDB[1].taxon, 10090);
    EXPECT_EQ(PDB[0].taxon, 0);
    headless::AnswerDialog(kGetStringDialog, {headless::DialogStep::Hit(2)});
    Click(200, kTitleY);
    EXPECT_EQ(PDB[1].taxon, 10090);
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(LayersWindowTest, ControlClickOnANameRenamesTheLayer) {
    Open(2);
    Group(1, 0).flags |= kGroupSelected;
    Group(1, 1).flags |= kGroupSelected;
    headless::AnswerDialog(kRenameDialog,
                           {headless::DialogStep::SetText(4, "renamed"),
                            headless::DialogStep::SetText(5, "B"),
                            headless::DialogStep::SetText(6, "40"), headless::DialogStep::Hit(1)});
    Click(40, LayerY(1), kControlKey);
    EXPECT_STREQ(PDB[1].name, "renamed");
    EXPECT_EQ(Group(1, 0).chain, 'B');
    EXPECT_EQ(Group(1, 2).chain, 'A');
    EXPECT_STREQ(Group(1, 0).resNum, "40  ");
    EXPECT_STREQ(Group(1, 1).resNum, "41  ");
    EXPECT_TRUE(PDB[1].flags & kLayerRebuildTopology);
    EXPECT_EQ(currentControlLayer, 0) << "the layer becomes current at the next idle pass";
    EXPECT_EQ(gRedrawControlWhichLayer, 1);
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(LayersWindowTest, ClicksOutsideTheColumnsAndBelowTheLastLayerMeanNothing) {
    Open(2);
    const u32 before = PDB[0].flags;
    EXPECT_EQ(Click(370, LayerY(3)), -1);
    EXPECT_EQ(Click(760, LayerY(0)), -1);
    EXPECT_EQ(Click(5, LayerY(0)), -1);
    EXPECT_EQ(Click(40, kTitleY), -1);
    EXPECT_EQ(PDB[0].flags, before);
}

TEST_F(LayersWindowTest, TheWatersSwitchShowsAndHidesTheWaterGroups) {
    Open(2);
    Group(1, 2).flags |= kGroupSolvent | kGroupSideChainShown;
    PDB[1].flags |= kLayerWaters;
    gRedrawControlWhichLayer = 1;
    Click(640, LayerY(1));
    EXPECT_FALSE(Group(1, 2).flags & (kGroupShown | kGroupSideChainShown));
    EXPECT_TRUE(Group(1, 1).flags & kGroupShown) << "only waters";
    EXPECT_EQ(gRedrawControlWhichLayer, 0);
    Click(640, LayerY(1));
    EXPECT_TRUE(Group(1, 2).flags & kGroupShown);
}

TEST_F(LayersWindowTest, ResizingKeepsWholeLinesAndOnlyTheLastOfARunCounts) {
    Open(10);
    // A later size of the same window is already queued: this one is skipped.
    EventRecord later;
    later.what = kWindowResized;
    later.window = LayerWind.window;
    PostEvent(later);
    GrowLayerWindow(kLayerWindowWidth + 15, 300);
    EXPECT_EQ(LayerWind.content.bottom, 83);
    FlushEvents(kEveryEvent);
    GrowLayerWindow(kLayerWindowWidth + 15, 100);
    EXPECT_EQ(LayerWind.content.bottom, 12 * 6 + 27);
    EXPECT_EQ(GetWindowContentRect(LayerWind.window).bottom, 99);
    EXPECT_EQ(LayerWind.visibleLines, 7);
    EXPECT_EQ(GetControlMaximum(LayerWind.vScrollBar), 3);
    EXPECT_EQ(GetControlBounds(LayerWind.vScrollBar).bottom, 12 * 6 + 13);
}

// A report of a size the window no longer has (the window manager sized it again before the
// program read it) is passed over: cut to whole lines and asked of the window manager, the
// older size would undo the later one.
TEST_F(LayersWindowTest, AReportOfASizeTheWindowNoLongerHasIsPassedOver) {
    Open(10);
    SizeWindow(LayerWind.window, kLayerWindowWidth + 15, 150); // the later size
    DoGrow(LayerWind.window, kLayerWindowWidth + 15, 100);     // the earlier report
    EXPECT_EQ(GetWindowContentRect(LayerWind.window).bottom, 150) << "the older size was asked for";
    DoGrow(LayerWind.window, kLayerWindowWidth + 15, 150);
    EXPECT_EQ(LayerWind.content.bottom, 12 * 10 + 27);
    EXPECT_EQ(GetWindowContentRect(LayerWind.window).bottom, 12 * 10 + 27);
}

// The window takes the height a window made now for the layers there are has, as layers go
// (a removal) and come (any road, at the next idle pass); it kept the height of the layers it
// opened with. A height the user gave it is kept as they come and go.
TEST_F(LayersWindowTest, TheWindowTakesTheHeightOfTheLayersThereAre) {
    Open(4);
    ASSERT_EQ(LayerWind.content.bottom, 70);
    for (const i16 left : {3, 2, 1}) {
        DoRemoveLayer(0);
        EXPECT_EQ(LayerWind.content.bottom, LayerWindowHeight(left, 12)) << left << " layers";
        EXPECT_EQ(GetWindowContentRect(LayerWind.window).bottom, LayerWind.content.bottom);
        EXPECT_EQ(LayerWind.visibleLines, left);
        EXPECT_LE(LayerWind.window->minHeight, LayerWind.content.bottom) << "a least height the"
                                                                            " window can keep";
    }
    MakeTestLayer(1, 3);
    DoIdle(0, TickCount());
    EXPECT_EQ(LayerWind.content.bottom, 46) << "a layer added by any road";
    // The user's height stays.
    GrowLayerWindow(kLayerWindowWidth + 15, 100);
    ASSERT_EQ(LayerWind.content.bottom, 12 * 6 + 27);
    DoRemoveLayer(0);
    MakeTestLayer(1, 3);
    MakeTestLayer(2, 3);
    DoIdle(0, TickCount());
    EXPECT_EQ(LayerWind.content.bottom, 12 * 6 + 27);
}

// A border dragged up or left moves the window's corner as it sizes it: the record follows,
// so that the window is made again (and saved) where it now stands.
TEST_F(LayersWindowTest, AResizeFromTheTopLeftCornerMovesTheRecordToo) {
    Open(10);
    MoveWindow(LayerWind.window, 300, 200);
    SizeWindow(LayerWind.window, kLayerWindowWidth + 15, 150);
    DoGrow(LayerWind.window, kLayerWindowWidth + 15, 150);
    EXPECT_EQ(LayerWind.top, 200);
    EXPECT_EQ(LayerWind.left, 300);
}

TEST_F(LayersWindowTest, RemovingALayerRefitsTheList) {
    Open(8);
    EXPECT_EQ(GetControlMaximum(LayerWind.vScrollBar), 3);
    DoRemoveLayer(0);
    EXPECT_EQ(GetControlMaximum(LayerWind.vScrollBar), 2);
}

TEST_F(LayersWindowTest, LayersAddedByAnyRoadAreReachedAfterTheNextIdlePass) {
    Open(6);
    EXPECT_EQ(GetControlMaximum(LayerWind.vScrollBar), 1);
    // Layers made without the load's own refit (a compound from a list, a script, a batch).
    MakeTestLayer(6, 3);
    MakeTestLayer(7, 3);
    DoIdle(0, TickCount());
    EXPECT_EQ(GetControlMaximum(LayerWind.vScrollBar), 3);
    AutoScrollLayerInfo(7);
    EXPECT_EQ(GetControlValue(LayerWind.vScrollBar), 3) << "the last layer can be scrolled to";
}

TEST_F(LayersWindowTest, TheCurrentLayerIsRedAndItsTicksAreDrawn) {
    Open(2);
    currentControlLayer = 1;
    PDB[0].flags &= ~kLayerVisible;
    Canvas *c = GetWindowCanvas(LayerWind.window);
    c->SetRecording(true);
    DrawLayerWind();
    std::vector<std::string> ticks;
    for (const CanvasCall &call : c->Calls())
        if (call.op == "DrawString" && call.text == "\xC3" &&
            (call.args[0] == 370 || call.args[0] == 400))
            ticks.push_back(std::to_string(call.args[0]) + "," + std::to_string(call.args[1]));
    EXPECT_EQ(ticks, (std::vector<std::string>{"400,25", "370,37", "400,37"}));
    bool red = false;
    for (i16 v = 27; v < 38; ++v)
        for (i16 h = 10; h < 60; ++h)
            red = red || c->GetPixel(h, v) == 0xFF0000;
    EXPECT_TRUE(red) << "the current layer's name";
}

TEST_F(LayersWindowTest, ScrollArrowsStepOneLineAndPagesTwo) {
    Open(10);
    SelectWindow(LayerWind.window);
    const Rect bar = GetControlBounds(LayerWind.vScrollBar);
    headless::QueueClick(LayerWind.window,
                         Point{static_cast<i16>(bar.left + 7), static_cast<i16>(bar.bottom - 5)});
    RunScript();
    EXPECT_EQ(GetControlValue(LayerWind.vScrollBar), 1);
    headless::QueueClick(LayerWind.window,
                         Point{static_cast<i16>(bar.left + 7), static_cast<i16>(bar.bottom - 20)});
    RunScript();
    EXPECT_EQ(GetControlValue(LayerWind.vScrollBar), 3);
    EXPECT_TRUE(headless::Failures().empty());
}

// The title band at the fonts in use: every title is drawn whole left of the scroll bar, none
// touches the help icon (16 pixels at the left) or the title before it, and each stays
// where its column begins unless that would make them touch.
TEST(LayersWindowTitles, EveryTitleShowsWholeBetweenTheIconAndTheScrollBar) {
    const std::vector<LayerTitle> titles = LayerWindowTitles();
    ASSERT_EQ(titles.size(), 18u);
    Canvas c(1, 1);
    c.TextFont(kFixedFont);
    c.TextSize(9);
    i32 previousEnd = 16;
    for (const LayerTitle &t : titles) {
        const i32 width = c.StringWidth(t.text);
        EXPECT_GT(t.x, previousEnd) << t.text;
        EXPECT_LT(t.x + width, kLayerWindowWidth) << t.text;
        previousEnd = t.x + width;
    }
    EXPECT_EQ(std::string(titles[1].text), "taxon");
    EXPECT_EQ(titles[1].x, 140) << "a title with room stays at its column";
}

} // namespace
} // namespace ormex
