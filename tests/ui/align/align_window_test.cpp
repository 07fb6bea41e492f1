// The alignment window on the headless back end: its list of lines, its size, what it
// draws (read back from the recorded canvas calls), hit testing, the hover text with the
// RMS to the reference, a click that selects the residue and carries it along its column,
// the gap keys, the name clicks (layers window, rename), the rotamer key with the next
// hovered residue, the scroll bars, and the alignment items of the menus.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../align/align_fixture.h"
#include "../../app/app_fixtures.h"
#include "../../modelling/sidechain_fixture.h"
#include "align/align_export.h"
#include "align/align_window.h"
#include "align/columns.h"
#include "align/msf.h"
#include "app/events.h"
#include "app/keyboard.h"
#include "app/layers_window.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/window_records.h"
#include "core/redraw.h"
#include "dialogs/entry_dialogs.h"
#include "model/mutation_state.h"
#include "model/rotolib.h"
#include "modelling/placement.h"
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

// Load / Save Tressel Alignment: enabled with two layers and the alignment window; without
// a raw sequence each says why and asks for no file (the save used to write a file whose
// sequence line was an empty ">").
TEST_F(AlignWindow, TheTresselItemsNeedTwoLayersTheAlignmentAndARawSequence) {
    constexpr i16 kLoad = 4, kSave = 5;
    const auto enabled = [](i16 item) {
        UpdateMenus();
        return IsMenuItemEnabled(GetMenuHandle(kMenuKeldaModel), item);
    };
    Gapped("ACDE", "a", 0);
    EXPECT_FALSE(enabled(kLoad));
    ASSERT_EQ(CreateAlignWind(0), 0u);
    EXPECT_FALSE(enabled(kLoad)) << "one layer";
    EXPECT_FALSE(enabled(kSave)) << "one layer";
    Gapped("ACDE", "b", 1);
    EXPECT_TRUE(enabled(kLoad));
    EXPECT_TRUE(enabled(kSave));
    const struct {
        i16 item;
        const char *message;
    } cases[] = {
        {kSave, "Sorry, to save a Tressel Alignment, your workspace must contain at least one "
                "template and one sequence to model"},
        {kLoad, "Sorry, you must load a raw amino-acids sequence before loading a Tressel "
                "Alignment"},
    };
    for (const auto &c : cases) {
        headless::ResetHeadless();
        const MenuCommand *command = FindMenuCommand(kMenuKeldaModel, c.item);
        ASSERT_NE(command, nullptr);
        command->handler(static_cast<u16>(c.item));
        ASSERT_FALSE(headless::Messages().empty()) << c.item;
        EXPECT_EQ(headless::Messages().back(), c.message);
        EXPECT_EQ(headless::Messages().size(), 1u) << "no file dialog";
    }
    KillWindow(&AlignWind);
    EXPECT_FALSE(enabled(kSave)) << "no alignment window";
}

TEST_F(AlignWindow, TwelveLayersMakeAWindowNineLinesHighAndCodonsTakeThirtyPixels) {
    for (int i = 0; i < 12; ++i)
        Gapped("ACDEFGHIKL", ("l" + std::to_string(i)).c_str(), static_cast<u16>(i));
    ASSERT_EQ(CreateAlignWind(0), 0u);
    // The strip, nine lines of 11 pixels and one row more: the 11-point fixed font reaches
    // two rows below its baseline, which lies 10 pixels below the top of a line.
    EXPECT_EQ(AlignWind.content.bottom, 15 + 11 * 9 + 1);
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

// A click on a name shows the layer in the control panel and scrolls the layers window to
// it; a double click renames it (OK) or changes nothing (Cancel).
TEST_F(AlignWindow, NameClickScrollsTheLayersWindowAndADoubleClickRenames) {
    for (int i = 0; i < 8; ++i)
        Gapped("ACDEFG", ("l" + std::to_string(i)).c_str(), static_cast<u16>(i));
    currentControlLayer = 0;
    CreateLayerWindow();
    ASSERT_NE(LayerWind.window, nullptr);
    ASSERT_EQ(GetControlValue(LayerWind.vScrollBar), 0);
    WindowSpec spec;
    spec.title = "graphic";
    spec.bounds = Rect{40, 300, 340, 700};
    GraphicWind.window = NewWindow(spec);
    std::snprintf(GraphicWind.name, sizeof GraphicWind.name, "l0");
    ASSERT_EQ(CreateAlignWind(0), 0u);
    const i16 y7 = 9 * 11 + 5; // blank, rule, then the layers from the top
    ASSERT_EQ(FindLayerFromClickInAlignWind(y7), 7);
    u16 group = 0;
    gMustRedrawWindow = 0;
    EXPECT_EQ(DoAlignWindClick(40, y7, &group, 0), -1);
    EXPECT_EQ(gRedrawControlWhichLayer, 7);
    EXPECT_EQ(gRedrawControlWhichGroup, 0xFFFF);
    EXPECT_GT(GetControlValue(LayerWind.vScrollBar), 0) << "layer 7 scrolled into view";
    EXPECT_EQ(gMustRedrawWindow & 0xAF, 0xAFu);
    EXPECT_STREQ(PDB[7].name, "l7");

    const u32 flags = PDB[7].flags;
    headless::AnswerDialog(
        kRenameDialog, {headless::DialogStep::SetText(4, "renamed"), headless::DialogStep::Hit(2)});
    EXPECT_EQ(DoAlignWindClick(40, y7, &group, 1), -1);
    EXPECT_STREQ(PDB[7].name, "l7") << "cancelled";
    EXPECT_EQ(PDB[7].flags, flags);
    EXPECT_EQ(GetWTitle(GraphicWind.window), "graphic");

    headless::AnswerDialog(
        kRenameDialog, {headless::DialogStep::SetText(4, "renamed"), headless::DialogStep::Hit(1)});
    EXPECT_EQ(DoAlignWindClick(40, y7, &group, 1), -1);
    EXPECT_STREQ(PDB[7].name, "renamed");
    EXPECT_EQ(PDB[7].flags, flags | kLayerRebuildTopology);
    EXPECT_EQ(GetWTitle(GraphicWind.window).rfind("renamed", 0), 0u)
        << GetWTitle(GraphicWind.window);
    EXPECT_STREQ(PDB[0].name, "l0");
    EXPECT_TRUE(headless::PendingAnswers().empty());
    KillWindow(&GraphicWind);
    KillWindow(&LayerWind);
}

// The double click reaches the name through the window's click tracking (the event's click
// count), and the scroll bar's arrow scrolls the alignment.
TEST_F(AlignWindow, TheClickTrackingPassesTheDoubleClickAndWorksTheScrollBar) {
    const i16 a = Gapped(std::string(80, 'A').c_str(), "long", 0);
    Gapped(std::string(80, 'C').c_str(), "other", 1);
    currentControlLayer = a;
    ASSERT_EQ(CreateAlignWind(0), 0u);
    headless::AnswerDialog(
        kRenameDialog, {headless::DialogStep::SetText(4, "twice"), headless::DialogStep::Hit(1)});
    gEvent.clickCount = 1;
    TrackAlignWindClick(40, 27, 0, 0, 0);
    EXPECT_STREQ(PDB[a].name, "long") << "a single click renames nothing";
    gEvent.clickCount = 2;
    TrackAlignWindClick(40, 27, 0, 0, 0);
    EXPECT_STREQ(PDB[a].name, "twice");
    gEvent.clickCount = 1;
    const Rect bar = GetControlBounds(AlignWind.hScrollBar);
    ASSERT_EQ(GetControlValue(AlignWind.hScrollBar), 0);
    TrackAlignWindClick(bar.right - 5, static_cast<u16>((bar.top + bar.bottom) / 2), 0, 0, 0);
    EXPECT_GT(GetControlValue(AlignWind.hScrollBar), 0);
}

// '*' with no mutation pending: glycine under the pointer does nothing; the next other
// residue becomes the mutation tool's with its best rotamer (no other rotamer scores
// better); a cancel puts the residue back bit for bit.
TEST_F(AlignWindow, RotamerKeyThenHoverPlacesTheBestRotamerAndCancelPutsItBack) {
    using sidechain_test::ResidueSnapshot;
    const std::string library = std::string(ORMEX_BIN_DIR) + "/_stuff_/Rotolib.aa";
    ASSERT_EQ(LoadRotoLibFile(library.c_str()), kRotolibOK);
    ASSERT_GE(align_test::LoadEntry(std::string(ORMEX_FIXTURES) + "/pdb/1hel.pdb.gz"), 1);
    const i16 l = 0;
    ResetAlignPos(l); // as the opening of a file places the residues
    PDB[l].flags |= kLayerInAlignment;
    currentControlLayer = l;
    ASSERT_EQ(CreateAlignWind(0), 0u);
    // lysozyme: K V F G R ...; the window's first line of residues is at 22
    const u16 val = 1, gly = 3;
    ASSERT_EQ(PDB[l].groups[val]->kind, 'V');
    ASSERT_EQ(PDB[l].groups[gly]->kind, 'G');
    auto x = [&](u16 g) { return static_cast<u16>(215 + 10 * PDB[l].groups[g]->alignColumn); };
    const ResidueSnapshot valBefore = ResidueSnapshot::Of(l, val);
    const ResidueSnapshot glyBefore = ResidueSnapshot::Of(l, gly);

    DoKeyDown(AlignWind.window, '*', 0, 0, 0);
    EXPECT_EQ(gRotamerChange, 1);
    AlignFeedback(x(gly), 27);
    EXPECT_EQ(gRotamerChange, 1) << "glycine leaves the request for the next residue";
    EXPECT_EQ(gMutateInProgress, 0);
    EXPECT_TRUE(ResidueSnapshot::Of(l, gly) == glyBefore);

    gMustRedrawWindow = 0;
    ASSERT_EQ(FindLayerFromClickInAlignWind(27), l);
    ASSERT_TRUE(IsPlaceableResidue(l, val));
    AlignFeedback(x(val), 27);
    EXPECT_EQ(gRotamerChange, 0);
    ASSERT_EQ(gMutateInProgress, 1);
    EXPECT_EQ(gMutation.layer, l);
    EXPECT_EQ(gMutation.group, val);
    EXPECT_EQ(PDB[l].groups[val]->kind, 'V');
    const u32 bits = kRedrawGraphic | kRedrawControlList | kRedrawAlignment | kRedrawMutationScore |
                     kRedrawCommunication;
    EXPECT_EQ(gMustRedrawWindow & bits, bits);
    // every rotamer of the block, stepped through with the key: none scores below the one
    // placed
    const i16 placed = gMutation.score;
    const u16 count = gMutation.rotamerCount;
    ASSERT_GT(count, 1);
    for (u16 k = 0; k < count; ++k) {
        DoKeyDown(AlignWind.window, '*', 0, 0, 0); // no step in the alignment window
        StepRotamer(false);
        EXPECT_GE(gMutation.score, placed) << "rotamer " << gMutation.currentRotamer;
    }
    // while a mutation is pending the key asks for nothing
    DoKeyDown(AlignWind.window, '*', 0, 0, 0);
    EXPECT_EQ(gRotamerChange, 0);
    CancelMutation();
    EXPECT_EQ(gMutateInProgress, 0);
    EXPECT_TRUE(ResidueSnapshot::Of(l, val) == valBefore);
    FreeRotoLib();
}

TEST_F(AlignWindow, SelectionsByTheReferenceRedrawEveryViewOfTheSelection) {
    // Select > Residues Identical / Similar / within an RMSD of the reference layer end as
    // every selection command does: the current layer in the control panel, and the control
    // list, the alignment, the Ramachandran plot and the layers window (its count of selected
    // groups) redrawn.
    for (const u16 item : {20, 21, 22}) {
        const i16 ref = Gapped("ACDEFG", "ref", 0);
        const i16 other = Gapped("ACQEFG", "other", 1);
        gAlignRefSeq = ref;
        currentControlLayer = other;
        gRedrawControlWhichLayer = ref;
        gMustRedrawWindow = 0;
        if (item == 22) headless::AnswerDialog(kGetRealDialog, {headless::DialogStep::Hit(1)});
        const MenuCommand *c = FindMenuCommand(kMenuSelect, static_cast<i16>(item));
        ASSERT_NE(c, nullptr) << item;
        gEvent.modifiers = 0;
        c->handler(item);
        if (item == 20) {
            EXPECT_EQ(Selected(other), "++.+++");
        }
        EXPECT_EQ(gMustRedrawWindow & kRedrawSelectionViews, kRedrawSelectionViews) << item;
        EXPECT_EQ(gRedrawControlWhichLayer, other) << item;
        DestroyLayer(other);
        DestroyLayer(ref);
        nbLayer = -1;
    }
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

// Window > Alignment with the window open: brought to the front; with the energy panel on
// (switched on while the window was open), the window is made again with the panel's height
// and in its place.
TEST_F(AlignWindow, WindowAlignmentMakesTheWindowAgainWhenThePanelIsOn) {
    Gapped("ACDEFG", "ref", 0);
    Gapped("AC-EFG", "other", 1);
    KM_Prefs->threadingDisplay = 0;
    const MenuCommand *c = FindMenuCommand(kMenuWindow, 3);
    ASSERT_NE(c, nullptr);
    c->handler(3);
    const WindowRef first = AlignWind.window;
    ASSERT_NE(first, nullptr);
    const i16 withoutPanel = AlignWind.content.bottom;
    const Rect place = GetWindowBounds(first);
    WindowSpec other;
    other.title = "other";
    other.bounds = Rect{300, 300, 400, 400};
    other.visible = true;
    other.inFront = true;
    WindowRef front = NewWindow(other);
    ASSERT_EQ(FrontWindow(), front);
    c->handler(3);
    EXPECT_EQ(AlignWind.window, first) << "the open window is kept";
    EXPECT_EQ(FrontWindow(), first) << "and brought to the front";
    SelectWindow(front);
    KM_Prefs->threadingDisplay = 1;
    c->handler(3);
    ASSERT_NE(AlignWind.window, nullptr);
    EXPECT_EQ(AlignWind.content.bottom, withoutPanel + kAlignPanelHeight)
        << "the window has room for the panel";
    EXPECT_EQ(AlignWind.vScrollBar ? GetControlBounds(AlignWind.vScrollBar).top : -1,
              kAlignPanelHeight)
        << "the lines begin below the panel";
    EXPECT_EQ(FrontWindow(), AlignWind.window);
    const Rect again = GetWindowBounds(AlignWind.window);
    EXPECT_EQ(again.left, place.left);
    EXPECT_EQ(again.top, place.top);
    DisposeWindow(front);
    KM_Prefs->threadingDisplay = 0;
}

// The last line shows its letters whole: the letters of a name that reach below the line
// ("gjpqy") are drawn on the rows under it, not covered by the bottom strip and its scroll
// bar, as the same text drawn alone on a canvas shows them.
TEST_F(AlignWindow, TheLastLineShowsTheLettersThatReachBelowIt) {
    const i16 a = Gapped("ACDEFG", "ref", 0);
    Gapped("ACDEFG", "gjpqy", 1);
    currentControlLayer = a; // the last line's name in the text colour
    ASSERT_EQ(CreateAlignWind(0), 0u);
    Draw();
    const i16 h = static_cast<i16>(gAlignWindowLineHeight);
    const i16 top = 3 * h; // blank, rule, ref, then "gjpqy"
    const i16 stripTop = static_cast<i16>(AlignWind.content.bottom - kAlignStripHeight);
    ASSERT_GT(stripTop, top + h) << "room below the last line for its letters";
    const Canvas *window = GetWindowCanvas(AlignWind.window);
    Canvas alone(window->Width(), window->Height());
    const u32 bg = window->GetPixel(5, static_cast<i16>(top + 1));
    alone.FillRect(Rect{0, 0, alone.Height(), alone.Width()},
                   RGBColor{static_cast<u16>((bg >> 16 & 0xFF) * 257),
                            static_cast<u16>((bg >> 8 & 0xFF) * 257),
                            static_cast<u16>((bg & 0xFF) * 257)});
    const u32 ink = bg == 0 ? 0xFFFFFFu : 0u;
    alone.SetForeColor(ink ? RGBColor{0xFFFF, 0xFFFF, 0xFFFF} : RGBColor{0, 0, 0});
    alone.TextFont(kFixedFont);
    alone.TextSize(static_cast<i16>(std::max(9, gAlignWindFontSize - 1)));
    alone.MoveTo(18, static_cast<i16>(top + 10));
    alone.DrawString("gjpqy");
    int below = 0;
    for (i16 y = static_cast<i16>(top + h); y < stripTop; ++y)
        for (i16 x = 18; x < 18 + alone.StringWidth("gjpqy"); ++x) {
            EXPECT_EQ(window->GetPixel(x, y) == ink, alone.GetPixel(x, y) == ink)
                << "pixel " << x << ", " << y;
            below += alone.GetPixel(x, y) == ink;
        }
    EXPECT_GT(below, 3) << "the letters reach below the line";
}

// What a window manager does when the user drags the window's border (or maximises it): the
// window has the new size, and the program hears of it.
void ResizeByWindowManager(i16 width, i16 height) {
    SizeWindow(AlignWind.window, width, height);
    DoGrow(AlignWind.window, width, height);
}

// A grow is cut down to whole columns (the names are a whole number of them) and whole lines
// below the panel; the window lays itself out for the new size: the columns and lines it
// shows, its scroll bars along its new edges with their ranges (the lines scrolled to the
// first), and its drawing reaches the new edge. (It used to record the size alone: the new
// columns and lines stayed unpainted and the bars at the old edges.)
TEST_F(AlignWindow, AGrowIsCutToWholeColumnsAndLinesAndTheWindowLaysItselfOut) {
    const char *sequence = "ACDEFGHIKLMNPQRSTVWYACDEFGHIKLMNPQRSTVWYACDEFGHIKLMNPQRSTVWY";
    for (int i = 0; i < 4; ++i)
        Gapped(sequence, ("l" + std::to_string(i)).c_str(), static_cast<u16>(i));
    const struct {
        const char *what;
        u16 style;
        u8 panel;
        i16 width, height; // the window the window manager made
        i16 right, bottom; // its content cut to whole columns and lines
    } cases[] = {
        // 596 pixels of content: 590, 38 columns; 100 pixels: the strip, 7 lines and the row
        // the last line's letters reach.
        {"plain", 0, 0, 611, 100, 590, 15 + 7 * 11 + 1},
        {"codon layout", 0x1, 0, 611, 100, 570, 15 + 7 * 11 + 1},
        {"energy panel", 0, 1, 611, 300, 590, 150 + 15 + 12 * 11 + 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        gAlignWindowDrawStyle = c.style;
        KM_Prefs->threadingDisplay = c.panel;
        ASSERT_EQ(CreateAlignWind(0), 0u);
        SetControlValue(AlignWind.vScrollBar, 1);
        ResizeByWindowManager(c.width, c.height);
        const i16 P = c.panel ? kAlignPanelHeight : 0;
        const i16 w = AlignColumnWidth();
        EXPECT_EQ(GetWindowContentRect(AlignWind.window),
                  (Rect{0, 0, c.bottom, static_cast<i16>(c.right + 15)}));
        EXPECT_EQ(AlignWind.content, (Rect{0, 0, c.bottom, c.right}));
        EXPECT_EQ(AlignWind.visibleColumns, (c.right - kAlignNamesWidth) / w);
        EXPECT_EQ(AlignWind.visibleLines, (c.bottom - P - 15) / 11 + 1);
        EXPECT_EQ(GetControlBounds(AlignWind.hScrollBar),
                  (Rect{static_cast<i16>(c.bottom - 15), 250, c.bottom, c.right}));
        EXPECT_EQ(
            GetControlBounds(AlignWind.vScrollBar),
            (Rect{P, c.right, static_cast<i16>(c.bottom - 15), static_cast<i16>(c.right + 15)}));
        EXPECT_EQ(GetControlValue(AlignWind.vScrollBar), 0);
        EXPECT_EQ(GetControlMaximum(AlignWind.hScrollBar), 60 - AlignWind.visibleColumns);
        // The first layer's line shows a residue in every column up to the new edge.
        EXPECT_TRUE(gMustRedrawWindow & kRedrawAlignment);
        Draw();
        const LineText first = Drawn(P + 2 * 11 + 10);
        EXPECT_EQ(static_cast<i32>(first.columns.size()), AlignWind.visibleColumns);
        KillWindow(&AlignWind);
    }
    gAlignWindowDrawStyle = 0;
    KM_Prefs->threadingDisplay = 0;
}

// The size the user gave the window is kept when it is made again (a new font or layout,
// the energy panel, Window > Alignment after File > Close) and as layers come and go; a
// height grown back to that of the window's lines gives the window back to its lines. (Made
// again, the window grew by the width of its scroll bar each time and lost the user's
// height.)
TEST_F(AlignWindow, TheSizeTheUserGaveIsKeptWhenTheWindowIsMadeAgain) {
    Gapped("ACDEFG", "ref", 0);
    Gapped("AC-EFG", "other", 1);
    ASSERT_EQ(CreateAlignWind(0), 0u);
    ResizeByWindowManager(511, 150);
    const Rect user{0, 0, 15 + 12 * 11 + 1, 490};
    ASSERT_EQ(AlignWind.content, user);
    RecreateAlignWind();
    EXPECT_EQ(AlignWind.content, user) << "made again";
    Gapped("ACDEFG", "third", 2);
    AlignWindowFollowLayers();
    EXPECT_EQ(AlignWind.content, user) << "a layer more";
    KillWindow(&AlignWind);
    ASSERT_EQ(CreateAlignWind(0), 0u);
    EXPECT_EQ(AlignWind.content, user) << "closed and made again";
    EXPECT_EQ(GetWindowContentRect(AlignWind.window), (Rect{0, 0, user.bottom, 505}));
    // Back to the height of its lines: the window follows its lines again.
    ResizeByWindowManager(505, AlignWindowContentHeight());
    EXPECT_EQ(gAlignUserHeight, 0);
    Gapped("ACDEFG", "fourth", 3);
    AlignWindowFollowLayers();
    EXPECT_EQ(AlignWind.content.bottom, AlignWindowContentHeight());
    EXPECT_EQ(AlignWind.content.bottom, 15 + 6 * 11 + 1);
}

// A window made again in place near the screen's bottom is cut to end on the screen in whole
// lines: no line is shown in part under the strip (it was cut to the pixel, a line and a
// half showing).
TEST_F(AlignWindow, AWindowCutToTheScreenShowsWholeLines) {
    for (int i = 0; i < 4; ++i)
        Gapped("ACDEFG", ("l" + std::to_string(i)).c_str(), static_cast<u16>(i));
    ASSERT_EQ(CreateAlignWind(0), 0u);
    ASSERT_EQ(AlignWind.content.bottom, 15 + 6 * 11 + 1);
    AlignWind.top = static_cast<i16>(screenHeight - GetFrameMargins().bottom - 70);
    RecreateAlignWind();
    EXPECT_EQ(AlignWind.content.bottom, 15 + 4 * 11 + 1) << "four whole lines in 70 pixels";
    Draw();
    for (const CanvasCall &call : GetWindowCanvas(AlignWind.window)->Calls()) {
        if (call.op != "DrawString") continue;
        EXPECT_LE(call.args[1] - 10 + 11, AlignWind.content.bottom - 15)
            << "a line under the strip: " << call.text;
    }
}

// The width the window opens at is cut to whole columns: the one its record keeps (a
// layout of 30-pixel columns after one of 10), and the one a place narrowed to end before
// the screen's edge (a record of 113 columns and 3 pixels showed that sliver of a 114th
// column beside the bar).
TEST_F(AlignWindow, TheWidthTheWindowOpensAtIsWholeColumns) {
    Gapped("ACDEFG", "ref", 0);
    Gapped("AC-EFG", "other", 1);
    const FrameMargins frame = GetFrameMargins();
    const struct {
        const char *what;
        u16 style;
        i16 left, recorded; // the record's place and content width
        i16 right;          // the content's width the window opens with
    } cases[] = {
        {"whole", 0, 4, 610, 610},
        {"codon columns", 0x1, 4, 610, 600},
        {"cut by the screen's edge", 0, 4,
         static_cast<i16>(kAlignNamesWidth + 1133), // 113 columns and 3 pixels
         static_cast<i16>(screenWidth - frame.right - frame.left - 15 -
                          (screenWidth - frame.right - frame.left - 15 - kAlignNamesWidth) % 10)},
        {"cut by the screen's edge, codon columns", 0x1, 4,
         static_cast<i16>(kAlignNamesWidth + 1133),
         static_cast<i16>(screenWidth - frame.right - frame.left - 15 -
                          (screenWidth - frame.right - frame.left - 15 - kAlignNamesWidth) % 30)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        gAlignWindowDrawStyle = c.style;
        KillWindow(&AlignWind);
        AlignWind.left = c.left;
        AlignWind.content = Rect{0, 0, 0, c.recorded};
        ASSERT_EQ(CreateAlignWind(0), 0u);
        EXPECT_EQ(AlignWind.content.right, c.right);
        EXPECT_EQ(GetWindowContentRect(AlignWind.window).right, c.right + 15);
        EXPECT_EQ((c.right - kAlignNamesWidth) % AlignColumnWidth(), 0);
        EXPECT_EQ(AlignWind.visibleColumns, (c.right - kAlignNamesWidth) / AlignColumnWidth());
        EXPECT_LE(GetWindowBounds(AlignWind.window).right + frame.right, screenWidth);
    }
    gAlignWindowDrawStyle = 0;
}

// A size asked of the window past the screen's right or bottom edge (a window manager's, a
// tool's: `xdotool windowsize` to 1900 pixels left the window 295 pixels past the edge) is
// cut to whole columns and lines that end on the screen with the frame from where the
// window stands; one on the screen is only cut to whole columns and lines.
TEST_F(AlignWindow, ASizeAskedPastTheScreenIsCutToEndOnIt) {
    const char *sequence = "ACDEFGHIKLMNPQRSTVWYACDEFGHIKLMNPQRSTVWYACDEFGHIKLMNPQRSTVWY";
    for (int i = 0; i < 60; ++i)
        Gapped(sequence, ("l" + std::to_string(i)).c_str(), static_cast<u16>(i));
    ASSERT_EQ(CreateAlignWind(0), 0u);
    const FrameMargins frame = GetFrameMargins();
    const Rect at = GetWindowBounds(AlignWind.window);
    // The room from where the window stands to the screen's edges, frame included.
    const i32 roomW = screenWidth - frame.right - at.left - 15;
    const i32 roomH = screenHeight - frame.bottom - at.top;
    const i16 wholeW = static_cast<i16>(roomW - (roomW - kAlignNamesWidth) % 10);
    const i16 wholeH = static_cast<i16>(roomH - (roomH - 16) % 11);
    const struct {
        const char *what;
        i16 width, height; // asked
        i16 right, bottom; // the content it takes
    } cases[] = {
        {"on the screen", 611, 100, 590, 15 + 7 * 11 + 1},
        {"wider than the screen", 1900, 100, wholeW, 15 + 7 * 11 + 1},
        {"taller than the screen", 611, 2000, 590, wholeH},
        {"both", 1900, 2000, wholeW, wholeH},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ResizeByWindowManager(c.width, c.height);
        EXPECT_EQ(AlignWind.content, (Rect{0, 0, c.bottom, c.right}));
        const Rect b = GetWindowBounds(AlignWind.window);
        EXPECT_EQ(b.right - b.left, c.right + 15);
        EXPECT_EQ(b.bottom - b.top, c.bottom);
        EXPECT_LE(b.right + frame.right, screenWidth);
        EXPECT_LE(b.bottom + frame.bottom, screenHeight);
    }
}

} // namespace
} // namespace ormex
