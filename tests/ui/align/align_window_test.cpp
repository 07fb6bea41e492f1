// The alignment window on the headless back end: its list of lines, its size, what it
// draws (read back from the recorded canvas calls), hit testing, the hover text with the
// RMS to the reference, a click that selects the residue and carries it along its column,
// the gap keys, and the alignment items of the menus.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../align/align_fixture.h"
#include "../../app/app_fixtures.h"
#include "align/align_export.h"
#include "align/align_window.h"
#include "align/columns.h"
#include "align/msf.h"
#include "app/events.h"
#include "app/keyboard.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/window_records.h"
#include "platform/canvas.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "ui/align/align_window_ui.h"

namespace ormex {
namespace {

using align_test::ColumnsOf;
using align_test::Selected;

class AlignWindow : public FolderMenuTest {
  protected:
    AlignWindow() : FolderMenuTest("alnwin") {}
    void SetUp() override {
        FolderMenuTest::SetUp();
        ClearMenuCommands();
        RegisterAlignWindow();
        AlignWind.top = 40;
        AlignWind.left = 4;
        AlignWind.content = Rect{0, 0, 0, 610};
    }
    void TearDown() override {
        KillWindow(&AlignWind);
        InstallAlignWindowHooks(AlignWindowHooks{});
        FolderMenuTest::TearDown();
    }
    // A placed layer with a line in the window.
    static i16 Gapped(const char *gapped, const char *name, u16 rank) {
        const i16 l = align_test::GappedLayer(gapped, name, rank);
        PDB[l].flags |= kLayerInAlignment;
        return l;
    }
    // What the window drew on a line: the characters of the sequence area by column, and
    // every text at x < 210 by its x.
    struct LineText {
        std::map<i32, std::string> columns;
        std::map<i32, std::string> left;
    };
    static LineText Drawn(i32 baseline) {
        LineText t;
        Canvas *c = GetWindowCanvas(AlignWind.window);
        for (const CanvasCall &call : c->Calls()) {
            if (call.op != "DrawString" || call.args[1] != baseline) continue;
            if (call.args[0] >= kAlignNamesWidth)
                t.columns[(call.args[0] - kAlignNamesWidth) / AlignColumnWidth()] = call.text;
            else
                t.left[call.args[0]] = call.text;
        }
        return t;
    }
    static void Draw() {
        Canvas *c = GetWindowCanvas(AlignWind.window);
        ASSERT_NE(c, nullptr);
        c->SetRecording(true);
        c->ClearCalls();
        DrawAlignedSeq(0, AlignWind.visibleColumns);
    }
};

std::vector<u16> Kinds() {
    std::vector<u16> k;
    for (const AlignLine &l : gAlignWindowDrawList)
        k.push_back(l.kind);
    return k;
}

TEST_F(AlignWindow, LinesWithoutAndWithARawSequenceAndTheComparisonLayout) {
    const i16 a = Gapped("ACDE", "a", 0);
    const i16 b = Gapped("ACDE", "b", 1);
    CreateAlignWindowDrawList();
    EXPECT_EQ(Kinds(), (std::vector<u16>{kAlignLineBlank, kAlignLineRule, kAlignLineSequence,
                                         kAlignLineSequence}));
    EXPECT_EQ(gAlignWindowDrawList[2].layer, a);
    EXPECT_EQ(gAlignWindowDrawList[3].layer, b);
    const i16 raw = Gapped("ACDE", "raw", 0);
    PDB[raw].flags |= kLayerRawSequence;
    CreateAlignWindowDrawList();
    EXPECT_EQ(Kinds(), (std::vector<u16>{kAlignLineSequence, kAlignLineSimilarity,
                                         kAlignLineSequence, kAlignLineSequence}));
    EXPECT_EQ(gAlignWindowDrawList[0].layer, raw);
    gAlignWindowDrawStyle = 0x10;
    CreateAlignWindowDrawList();
    EXPECT_EQ(Kinds(), (std::vector<u16>{0, 3, 0, 5, 0, 3, 0}));
    EXPECT_EQ(gAlignWindowDrawList[6].layer, b);
    gAlignWindowDrawStyle = 0x2 | 0x1;
    CreateAlignWindowDrawList();
    EXPECT_EQ(Kinds(), (std::vector<u16>{0, 3, 0, 0, 5, 2, 2, 2, 5, 1, 1, 1}));
}

TEST_F(AlignWindow, TwelveLayersMakeAWindowNineLinesHighAndCodonsTakeThirtyPixels) {
    for (int i = 0; i < 12; ++i)
        Gapped("ACDEFGHIKL", ("l" + std::to_string(i)).c_str(), static_cast<u16>(i));
    ASSERT_EQ(CreateAlignWind(0), 0u);
    EXPECT_EQ(AlignWind.content.bottom, 15 + 11 * 9);
    EXPECT_EQ(AlignWind.visibleLines, 10); // the last one in part
    EXPECT_EQ(GetControlMaximum(AlignWind.vScrollBar), 14 - 10 + 1);
    EXPECT_EQ(AlignWind.visibleColumns, 40);
    gAlignWindowDrawStyle = 0x1;
    AlignWind.content.right = 510;
    RecreateAlignWind();
    EXPECT_EQ(AlignWind.visibleColumns, 10);
}

TEST_F(AlignWindow, DrawsResiduesGapsNamesAndIdentity) {
    const i16 a = Gapped("ACDEFGHIKL", "first", 0);
    Gapped("-----GHIWL", "second", 1); // its first residue sits in column 5
    Gapped("AC", "short", 2);
    currentControlLayer = a;
    ASSERT_EQ(CreateAlignWind(0), 0u);
    Draw();
    // lines: blank, rule, then the layers at tops 22, 33, 44 (baselines + 10)
    const LineText first = Drawn(32), second = Drawn(43), third = Drawn(54);
    EXPECT_EQ(first.left.at(18), "first");
    EXPECT_EQ(first.left.at(130), "100.0");
    EXPECT_EQ(first.left.at(170), "100.0");
    EXPECT_EQ(first.columns.size(), 10u);
    EXPECT_EQ(first.columns.at(9), "L");
    EXPECT_EQ(second.columns.count(0), 0u); // blank before its first residue, not '-'
    EXPECT_EQ(second.columns.at(5), "G");
    EXPECT_EQ(second.columns.at(8), "W");
    // 4 of the 5 residues of "first" facing "second" are identical; no selection: N/A
    EXPECT_EQ(second.left.at(130), " 80.0");
    EXPECT_EQ(second.left.at(170), " N/A");
    EXPECT_EQ(third.columns.size(), 2u);
}

TEST_F(AlignWindow, HitTestingAndTheHoverText) {
    const i16 a = Gapped("ACDEFG", "ref", 0);
    const i16 b = Gapped("AC-EFG", "other", 1);
    gAlignRefSeq = a;
    for (u32 g = 0; g < PDB[b].nbGroups; ++g)
        for (int s = 0; s < 4; ++s)
            PDB[b].groups[g]->coords()[s][0] = 0.5; // every atom 0.5 A from the reference's
    PDB[b].groups[3]->chain = 'A';
    std::snprintf(PDB[b].groups[3]->name, sizeof PDB[b].groups[3]->name, "PHE");
    std::snprintf(PDB[b].groups[3]->resNum, sizeof PDB[b].groups[3]->resNum, "42");
    ASSERT_EQ(CreateAlignWind(0), 0u);
    EXPECT_EQ(FindLayerFromClickInAlignWind(27), a);
    EXPECT_EQ(FindLayerFromClickInAlignWind(38), b);
    EXPECT_EQ(FindLayerFromClickInAlignWind(22), -1); // on the border between lines
    EXPECT_EQ(FindLayerFromClickInAlignWind(5), -1);  // the blank line
    char text[160];
    AlignFeedbackText(b, 3, text, sizeof text);
    EXPECT_STREQ(text, "other(A): PHE42  rms: 0.500");
    AlignFeedbackText(a, 3, text, sizeof text);
    EXPECT_EQ(std::string(text).find("rms"), std::string::npos);
    // a click on the gap of "other" names the layer and no group
    u16 group = 0;
    EXPECT_EQ(DoAlignWindClick(210 + 25, 38, &group, 0), b);
    EXPECT_EQ(group, 0xFFFF);
    EXPECT_EQ(DoAlignWindClick(210 + 35, 38, &group, 0), b);
    EXPECT_EQ(group, 2);
}

TEST_F(AlignWindow, ClickSelectsCarriesWithShiftAndTheKeysEditGaps) {
    const i16 a = Gapped("ACDEFG", "ref", 0);
    const i16 b = Gapped("ACDEFG", "other", 1);
    for (i16 l : {a, b})
        for (u32 g = 0; g < PDB[l].nbGroups; ++g)
            PDB[l].groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
    ASSERT_EQ(CreateAlignWind(0), 0u);
    TrackAlignWindClick(210 + 35, 27, 1, 0, 0); // Shift: carried along the column
    EXPECT_EQ(Selected(a), "...+..");
    EXPECT_EQ(Selected(b), "...+..");
    currentControlLayer = a;
    DoKeyDown(AlignWind.window, ' ', 0, 0, 0);
    EXPECT_EQ(ColumnsOf(a), (std::vector<i32>{0, 1, 2, 4, 5, 6}));
    EXPECT_EQ(ColumnsOf(b), (std::vector<i32>{0, 1, 2, 4, 5, 6}));
    DoKeyDown(AlignWind.window, 0x08, 0, 0, 0); // Backspace: the gap goes again
    EXPECT_EQ(ColumnsOf(a), (std::vector<i32>{0, 1, 2, 3, 4, 5}));
    DoKeyDown(AlignWind.window, ' ', 0, 1, 0); // Control: this layer only
    EXPECT_EQ(ColumnsOf(a), (std::vector<i32>{0, 1, 2, 4, 5, 6}));
    EXPECT_EQ(ColumnsOf(b), (std::vector<i32>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(GetControlMaximum(AlignWind.hScrollBar), 0); // 7 columns fit in the window
}

// A click on the horizontal bar's right arrow scrolls one column, one in its page area a
// window's width of columns; a click on the vertical bar leaves the columns alone.
TEST_F(AlignWindow, ClicksOnTheScrollBarsScrollTheColumns) {
    const std::string seq(100, 'A');
    Gapped(seq.c_str(), "long", 0);
    Gapped(seq.c_str(), "other", 1);
    ASSERT_EQ(CreateAlignWind(0), 0u);
    ControlRef bar = AlignWind.hScrollBar;
    ASSERT_GT(GetControlMaximum(bar), 10);
    const Rect r = GetControlBounds(bar);
    const i16 mid = static_cast<i16>((r.top + r.bottom) / 2);
    TrackAlignWindClick(r.right - 4, static_cast<u16>(mid), 0, 0, 0);
    EXPECT_EQ(GetControlValue(bar), 1);
    TrackAlignWindClick(r.right - 40, static_cast<u16>(mid), 0, 0, 0);
    EXPECT_EQ(GetControlValue(bar), 1 + AlignWind.visibleColumns);
    const Rect vr = GetControlBounds(AlignWind.vScrollBar);
    TrackAlignWindClick((vr.left + vr.right) / 2, static_cast<u16>(vr.bottom - 4), 0, 0, 0);
    EXPECT_EQ(GetControlValue(bar), 1 + AlignWind.visibleColumns);
}

TEST_F(AlignWindow, MenuItemsOpenTheWindowAndSaveTheAlignment) {
    Gapped("ACDEFG", "ref", 0);
    Gapped("AC-EFG", "other", 1);
    // the menu state (graphic window, layers) is the frame's; the commands are called as
    // the menus call them
    auto choose = [](i16 menu, i16 item) {
        const MenuCommand *c = FindMenuCommand(menu, item);
        ASSERT_NE(c, nullptr);
        if (c->enabled) {
            ASSERT_TRUE(c->enabled(menu, item));
        }
        c->handler(static_cast<u16>(item));
    };
    choose(kMenuWindow, 3);
    ASSERT_NE(AlignWind.window, nullptr);
    const std::string path = ::testing::TempDir() + "window_save.fasta";
    headless::AnswerSaveFile(path);
    choose(kMenuSave, 10);
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), ">ref\nACDEFG\n>other\nAC-EFG\n");
}

} // namespace
} // namespace ormex
