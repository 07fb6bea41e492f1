// The map information window, dialog 154, the map items of the menus and the crystallographic
// lines of the text windows (CRYST1, matrix records, symmetry operators, cell moves).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/crystal_records.h"
#include "app/map_dialog.h"
#include "app/map_window.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/recent.h"
#include "app/text_windows.h"
#include "app/undo_replays.h"
#include "app/window_records.h"
#include "app_fixtures.h"
#include "core/ui_services.h"
#include "core/undo.h"
#include "dialogs/dialog.h"
#include "dialogs/entry_dialogs.h"
#include "dialogs/matrix_dialog.h"
#include "maps/crystal.h"
#include "maps/density_fit.h"
#include "maps/maps.h"
#include "model/bbox.h"
#include "model/layers.h"
#include "model/mutation_state.h"
#include "model/pdb_in.h"
#include "model/rotolib.h"
#include "modelling/placement.h"
#include "platform/headless/headless.h"
#include "platform/text_measure.h"
#include "settings/settings.h"
#include "side_windows_fixture.h"

namespace ormex {
namespace {

std::string MapFixture(const std::string &name) {
    return std::string(ORMEX_FIXTURES) + "/maps/" + name;
}

class MapWindowTest : public FolderMenuTest {
  protected:
    MapWindowTest() : FolderMenuTest("mapwindow") {}
    void SetUp() override {
        FolderMenuTest::SetUp();
        headless::SetMessageStream(nullptr);
        RegisterFrameMenuCommands();
        MakeTestLayer(0, 3);
        currentControlLayer = 0;
    }
    // A map of the fixture in the next slot (the map dialog accepted).
    void AddMap() {
        headless::AnswerDialog(154, {headless::DialogStep::Hit(1)});
        ASSERT_EQ(LoadMapOfKind('4', MapFixture("density_xyz.ccp4").c_str()), 0u);
    }
    static void Choose(i16 menu, i16 item) {
        DoMenuCommand((static_cast<u32>(menu) << 16) | static_cast<u32>(item));
    }
    static i32 Click(i16 h, i16 v, u16 mods = 0) {
        gEvent.modifiers = mods;
        return DoXtalWindClick(h, v);
    }
};

TEST_F(MapWindowTest, HeightFollowsTheMapsAndNearTheBottomTheWindowMovesUp) {
    AddMap();
    CreateXtalWindow();
    ASSERT_NE(XtalWind.window, nullptr);
    EXPECT_EQ(XtalWind.content.bottom, 37);
    for (int k = 0; k < 5; ++k)
        AddMap();
    EXPECT_EQ(nbEmap, 6);
    EXPECT_EQ(XtalWind.content.bottom, 147);
    EXPECT_EQ(GetWindowContentRect(XtalWind.window).bottom -
                  GetWindowContentRect(XtalWind.window).top,
              147);
    // A seventh map is refused.
    EXPECT_EQ(LoadMapOfKind('4', MapFixture("density_xyz.ccp4").c_str()), 1u);
    EXPECT_EQ(headless::Messages().back(), "You can't open more EDM. Close one first");
    // Near the bottom of the screen the window moves up by 10 pixels; further when that
    // leaves it past the bottom: then it ends at the screen's bottom (the headless back end
    // has no frame below a window).
    XtalWind.top = static_cast<i16>(screenHeight - 150);
    ResizeXtalWindow();
    EXPECT_EQ(XtalWind.top, screenHeight - 160);
    XtalWind.top = static_cast<i16>(screenHeight - 100);
    ResizeXtalWindow();
    EXPECT_EQ(XtalWind.top, screenHeight - 147);
    EXPECT_EQ(GetWindowBounds(XtalWind.window).bottom, screenHeight);
    // Destroying the maps: the window follows, and closes with the last one.
    DestroyEDM(0);
    DrawXtalWind();
    EXPECT_EQ(XtalWind.content.bottom, 125);
    for (int k = 0; k < 5; ++k)
        DestroyEDM(0);
    EXPECT_EQ(nbEmap, 0);
    EXPECT_EQ(XtalWind.window, nullptr);
}

// A map added while another window (the 3D view, clicked between two loads) is in front: the
// map window grows by a row and comes to the front, its new row in view. A name longer than
// the 17 characters shown ends in an ellipsis; a shorter one is shown whole.
TEST_F(MapWindowTest, AWindowThatGrowsComesToFrontAndCutNamesEndInAnEllipsis) {
    AddMap();
    CreateXtalWindow();
    ASSERT_NE(XtalWind.window, nullptr);
    WindowSpec spec;
    spec.title = "view";
    spec.bounds = Rect{100, 100, 500, 700};
    spec.visible = true;
    WindowRef view = NewWindow(spec);
    SelectWindow(view);
    ASSERT_EQ(FrontWindow(), view);
    AddMap();
    EXPECT_EQ(XtalWind.content.bottom, 59);
    EXPECT_EQ(FrontWindow(), XtalWind.window) << "the grown window stays under the view";
    // Drawn again without a change of size: it stays where it is in the window order.
    SelectWindow(view);
    DrawXtalWind();
    EXPECT_EQ(FrontWindow(), view);

    std::snprintf(EMap[0].name, sizeof EMap[0].name, "%s", "non_zero_origin_map.ccp4");
    std::snprintf(EMap[1].name, sizeof EMap[1].name, "%s", "17_chars_map.ccp4");
    EXPECT_EQ(TextsDrawnAt(XtalWind.window, 2, DrawXtalWind),
              (std::vector<std::string>{"non_zero_origin_m\x85", "17_chars_map.ccp4"}));
    DisposeWindow(view);
}

TEST_F(MapWindowTest, ClicksToggleTheFieldsOfTheClickedRow) {
    AddMap();
    AddMap();
    CreateXtalWindow();
    gMustRedrawWindow = 0;
    // The title strip counts as the first map's level 1.
    const u8 shown = EMap[0].showLevel[0];
    EXPECT_EQ(Click(140, 8), 0);
    EXPECT_EQ(EMap[0].showLevel[0], !shown);
    EXPECT_EQ(gMustRedrawWindow & (kRedrawGraphic | kRedrawMapInfo),
              kRedrawGraphic | kRedrawMapInfo);
    // Second map (rows at 36 .. 57): level 2 dotted, corY, cell.
    const u8 dotted = EMap[1].dottedLevel[1];
    Click(170, 52);
    EXPECT_EQ(EMap[1].dottedLevel[1], !dotted);
    Click(290, 40);
    EXPECT_EQ(EMap[1].coarse[1], 1);
    Click(350, 40);
    EXPECT_EQ(EMap[1].drawCell, 1);
    // A name makes its map current.
    curEmap = 0;
    EXPECT_EQ(Click(20, 45), 0);
    EXPECT_EQ(curEmap, 1);
    // Below the last map, and past the last column: nothing.
    EXPECT_EQ(Click(140, 70), -1);
    EXPECT_EQ(Click(420, 20), -1);
}

TEST_F(MapWindowTest, SigmaAndColourClicksAskAndCancelKeepsTheValue) {
    AddMap();
    CreateXtalWindow();
    headless::AnswerDialog(kGetRealDialog, {headless::DialogStep::Hit(2)});
    Click(200, 20);
    EXPECT_FLOAT_EQ(EMap[0].level[0], 1.0f);
    headless::AnswerDialog(
        kGetRealDialog, {headless::DialogStep::SetText(4, "2.25"), headless::DialogStep::Hit(1)});
    Click(200, 30);
    EXPECT_FLOAT_EQ(EMap[0].level[1], 2.25f);
    headless::AnswerColor({1, 2, 3});
    Click(375, 20);
    EXPECT_EQ(EMap[0].levelColor[0], (RGBColor{1, 2, 3}));
    headless::AnswerColorCancel();
    Click(375, 20);
    EXPECT_EQ(EMap[0].levelColor[0], (RGBColor{1, 2, 3}));
}

// Dialog 154's texts fit their items on one line at the dialogs' 12-point font (a label
// too narrow wraps onto the item below it), and no two items overlap.
TEST_F(MapWindowTest, MapDialogLabelsFitOnOneLineAndItemsDoNotOverlap) {
    AddMap();
    curEmap = 0;
    headless::AnswerDialog(154, {headless::DialogStep::Hit(2)});
    EXPECT_EQ(DoEmapDlog(), 1);
    const DialogSpec *d = FindDialogTemplate(154);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->title.empty());
    const Canvas measure = TextMeasure(kSansFont, 12);
    const auto empty = [](const Rect &r) { return r.right <= r.left || r.bottom <= r.top; };
    for (std::size_t i = 0; i < d->items.size(); ++i) {
        const DialogItemSpec &a = d->items[i];
        if (empty(a.rect)) continue;
        const i16 width = a.rect.right - a.rect.left;
        // Check boxes and radio buttons give their mark about 24 pixels.
        const i16 room = a.kind == kCheckBoxDialogItem || a.kind == kRadioButtonDialogItem
                             ? static_cast<i16>(width - 24)
                             : width;
        if (a.kind != kEditTextDialogItem && !a.text.empty()) {
            EXPECT_LE(measure.StringWidth(a.text), room)
                << "item " << i + 1 << " \"" << a.text << "\"";
        }
        EXPECT_LE(a.rect.right, d->width) << "item " << i + 1;
        EXPECT_LE(a.rect.bottom, d->height) << "item " << i + 1;
        for (std::size_t j = i + 1; j < d->items.size(); ++j) {
            const Rect &b = d->items[j].rect;
            if (empty(b)) continue;
            const bool apart = a.rect.right <= b.left || b.right <= a.rect.left ||
                               a.rect.bottom <= b.top || b.bottom <= a.rect.top;
            EXPECT_TRUE(apart) << "items " << i + 1 << " and " << j + 1 << " overlap";
        }
    }
}

TEST_F(MapWindowTest, MapDialogClampsTheSubBoxAndCancelKeepsTheColour) {
    AddMap(); // x 31..44, y 31..41, z 15..23
    curEmap = 0;
    headless::AnswerDialog(
        154, {headless::DialogStep::SetText(19, "-50"), headless::DialogStep::SetText(22, "999"),
              headless::DialogStep::SetText(23, "7"), headless::DialogStep::SetText(29, "2.5"),
              headless::DialogStep::Hit(38), headless::DialogStep::Hit(1)});
    EXPECT_EQ(DoEmapDlog(), 0);
    const MapRecord &m = EMap[0];
    EXPECT_EQ(m.shownFirst[0], 31);
    EXPECT_EQ(m.shownLast[0], 44);
    EXPECT_EQ(m.shownLast[1], 31); // 7 lies before the block: its near edge
    EXPECT_FLOAT_EQ(m.level[0], 2.5f);
    EXPECT_EQ(m.displayStyle, 2);
    const RGBColor before = m.levelColor[0];
    headless::AnswerDialog(154, {headless::DialogStep::Hit(30), headless::DialogStep::Hit(2)});
    headless::AnswerColor({9, 9, 9});
    EXPECT_EQ(DoEmapDlog(), 1);
    EXPECT_EQ(m.levelColor[0], before);
    headless::AnswerDialog(154, {headless::DialogStep::Hit(34), headless::DialogStep::Hit(1)});
    headless::AnswerColor({9, 9, 9});
    EXPECT_EQ(DoEmapDlog(), 0);
    EXPECT_EQ(m.levelColor[1], (RGBColor{9, 9, 9}));
}

// The half-size fields take a blank (kept) or a finite size from 0 to 1000 A; other texts
// are refused with a message and the dialog stays until they are corrected.
TEST_F(MapWindowTest, MapDialogRefusesHalfSizesThatAreNotFiniteSizes) {
    AddMap();
    curEmap = 0;
    MapRecord &m = EMap[0];
    for (f64 &h : m.halfSize)
        h = 7.5;
    using headless::DialogStep;
    headless::AnswerDialog(
        154, {DialogStep::SetText(25, "1e300"), DialogStep::Hit(1), DialogStep::SetText(25, "9"),
              DialogStep::SetText(26, "nan"), DialogStep::Hit(1), DialogStep::SetText(26, "  "),
              DialogStep::SetText(27, "inf"), DialogStep::Hit(1), DialogStep::SetText(27, "-2"),
              DialogStep::Hit(1), DialogStep::SetText(27, "1000"), DialogStep::Hit(1)});
    EXPECT_EQ(DoEmapDlog(), 0);
    std::vector<std::string> refusals;
    for (const std::string &msg : headless::Messages())
        if (msg.find("is not a half-size") != std::string::npos) refusals.push_back(msg);
    ASSERT_EQ(refusals.size(), 4u);
    EXPECT_EQ(refusals[0].rfind("\"1e300\" is not a half-size", 0), 0u) << refusals[0];
    EXPECT_EQ(refusals[1].rfind("\"nan\" is not a half-size", 0), 0u) << refusals[1];
    EXPECT_EQ(refusals[2].rfind("\"inf\" is not a half-size", 0), 0u) << refusals[2];
    EXPECT_EQ(refusals[3].rfind("\"-2\" is not a half-size", 0), 0u) << refusals[3];
    EXPECT_EQ(m.halfSize[0], 9.0);
    EXPECT_EQ(m.halfSize[1], 7.5);
    EXPECT_EQ(m.halfSize[2], 1000.0);
}

TEST_F(MapWindowTest, ACancelledMapDialogLoadsTheMapWithoutValues) {
    headless::AnswerDialog(154, {headless::DialogStep::Hit(2)});
    ASSERT_EQ(LoadMapOfKind('4', MapFixture("density_xyz.ccp4").c_str()), 0u);
    EXPECT_EQ(nbEmap, 1);
    EXPECT_EQ(EMap[0].grid, nullptr);
}

// ---------------------------------------------------------------- Tools > Triangulate Current Map

TEST_F(MapWindowTest, TriangulatingTheMapMakesASurfaceAndOffersToDiscardTheMap) {
    AddMap();
    MapRecord &m = EMap[0];
    m.displayStyle = 0;
    Check_EmapBoundaries(m.firstIndex[0], m.firstIndex[1], m.firstIndex[2], m.lastIndex[0],
                         m.lastIndex[1], m.lastIndex[2]);
    // Escape on the question keeps the map.
    headless::AnswerAlertCancel();
    UpdateMenus();
    Choose(kMenuTools, 6);
    EXPECT_GT(PDB[0].nbSurfaceTriangles, 0u);
    EXPECT_EQ(nbEmap, 1);
    ASSERT_NE(EMap[0].grid, nullptr);
    // Yes discards it.
    headless::AnswerAlert(2);
    UpdateMenus();
    Choose(kMenuTools, 6);
    EXPECT_GT(PDB[0].nbSurfaceTriangles, 0u);
    EXPECT_EQ(nbEmap, 0);
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(MapWindowTest, TriangulatingNeedsTwoResidues) {
    DestroyLayer(0);
    MakeTestLayer(0, 1);
    currentControlLayer = 0;
    AddMap();
    UpdateMenus();
    Choose(kMenuTools, 6);
    EXPECT_EQ(PDB[0].nbSurfaceTriangles, 0u);
    EXPECT_EQ(nbEmap, 1);
    ASSERT_FALSE(headless::Messages().empty());
    EXPECT_EQ(headless::Messages().back(),
              "Sorry, you need at least two residues for this operation, as each contouring "
              "value will be attached to its own different residue.");
}

// ---------------------------------------------------------------- crystallographic lines

TEST_F(MapWindowTest, FindBestFittingPeptidesNeedsAMapAndARawSequence) {
    const MenuCommand *c = FindMenuCommand(kMenuBuild, 3);
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->enabled(kMenuBuild, 3)) << "no map in slot 0";
    AddMap();
    EXPECT_TRUE(c->enabled(kMenuBuild, 3));
    UpdateMenus();
    const std::size_t before = headless::Messages().size();
    Choose(kMenuBuild, 3);
    ASSERT_EQ(headless::Messages().size(), before + 1);
    EXPECT_NE(headless::Messages().back().find("load the sequence"), std::string::npos);
    EXPECT_EQ(nbTextFiles, 0u) << "no list opens";
}

// With the current map shown, the best rotamer of a placement is the one that fits the
// density; with its first level hidden, the clash score chooses again.
TEST_F(MapWindowTest, PlacementTakesTheRotamerThatFitsTheShownMap) {
    const std::string library = std::string(ORMEX_BIN_DIR) + "/_stuff_/Rotolib.aa";
    ASSERT_EQ(LoadRotoLibFile(library.c_str()), kRotolibOK);
    DisposeAll();
    gNbNMR2Load = 1;
    const std::string pdb = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
    ASSERT_EQ(LoadPdbLayers(pdb.c_str(), nullptr, 0), 1);
    headless::AnswerDialog(154, {headless::DialogStep::Hit(1)});
    ASSERT_EQ(LoadMapOfKind('4', MapFixture("1ubi_3A.ccp4.gz").c_str()), 0u);
    EMap[0].showLevel[0] = 1;
    int differing = 0;
    for (u16 g = 0; g < 76; ++g) {
        const u8 kind = PDB[0].groups[g]->kind;
        if (kind == 'G' || kind == 'A' || kind == 'P') continue;
        gMutation.layer = 0;
        gMutation.group = g;
        const i32 fit = GetBestEDMfittingRotamer();
        EMap[0].showLevel[0] = 0;
        MutateSidechain(0, kBestRotamer);
        gMutateInProgress = 0;
        const u16 byClashes = gMutation.currentRotamer;
        EMap[0].showLevel[0] = 1;
        MutateSidechain(0, kBestRotamer);
        gMutateInProgress = 0;
        EXPECT_EQ(gMutation.currentRotamer, fit) << "group " << g;
        if (byClashes != fit) ++differing;
    }
    EXPECT_GE(differing, 5) << "the density chooses other rotamers than the clash score";
    FreeRotoLib();
}

TEST_F(MapWindowTest, ACryst1LineLoadsTheCellAndAsksToDrawIt) {
    std::snprintf(linbuf, sizeof linbuf, "%s",
                  "CRYST1   34.292   20.318   33.482  90.00 112.00  90.00 C 1 2 1       4");
    EMap[0].drawCell = 0;
    headless::AnswerAlert(2); // Yes
    DoCrystalRecordClick(0, 0);
    EXPECT_DOUBLE_EQ(PDB[0].cell[4], 112.0);
    EXPECT_DOUBLE_EQ(EMap[0].cell[0], 34.292);
    EXPECT_EQ(EMap[0].drawCell, 1);
    ASSERT_FALSE(headless::Messages().empty());
    EXPECT_EQ(headless::Messages()[0], "Unit Cell loaded. You can now build symmetric units.");
    // A line without six numbers, or with an impossible cell, changes nothing.
    std::snprintf(linbuf, sizeof linbuf, "%s", "CRYST1   10.0   10.0   10.0  10.00  10.00  90.00");
    DoCrystalRecordClick(0, 0);
    EXPECT_DOUBLE_EQ(PDB[0].cell[0], 34.292);
}

TEST_F(MapWindowTest, OperatorLinesWithoutACellOrWithTheIdentityDoNothing) {
    char op[] = "-X+1/2,-Y,Z+1/2";
    PDB[0].cell[0] = 0;
    EXPECT_EQ(ProcessSym(op, 0, 0, 0), 0u);
    EXPECT_NE(headless::Messages().back().find("No unit cell size info"), std::string::npos);
    const f64 cell[6] = {10, 20, 30, 90, 90, 90};
    std::memcpy(PDB[0].cell, cell, sizeof cell);
    // The text compared is the operator itself, after a line's label and blanks.
    for (const char *line : {"X,Y,Z+1/2", " X,Y,Z", "1: X,Y,Z", "  x,y,z"}) {
        std::string text = line;
        EXPECT_EQ(ProcessSym(text.data(), 0, 0, 0), 0u) << line;
        EXPECT_EQ(headless::Messages().back(),
                  "This is the identity transformation. Nothing will be done.")
            << line;
    }
    char none[] = "X+0.5,Y,Z";
    EXPECT_EQ(ProcessSym(none, 0, 0, 0), 1u);
    char text[] = "no operator here";
    EXPECT_EQ(ProcessSym(text, 0, 0, 0), 1u);
    EXPECT_EQ(nbLayer, 0);
}

TEST_F(MapWindowTest, AnOperatorBuildsAPlacedCopyOfARecentFile) {
    // The structure is read as a document (it becomes a recent file), then an operator line
    // with a leading label builds one copy next to it.
    DisposeAll();
    const std::string pdb = MapFixture("1zff.pdb.gz");
    ASSERT_GT(LoadPdbLayers(pdb.c_str(), nullptr, 0), 0);
    ASSERT_EQ(nbLayer, 0);
    std::snprintf(gPathAndFilename, kPathMax, "%s", PDB[0].path);
    gCanAddRecentFile = 1;
    AddRecentFile('P');
    currentControlLayer = 0;
    RecomputeBBox(0);
    char line[] = "2: -X,Y,-Z";
    EXPECT_EQ(ProcessSym(line, 0, 0, 0), 0u);
    ASSERT_EQ(nbLayer, 1);
    EXPECT_STREQ(PDB[1].name, "-X,Y,-Z");
    // The copy is the operator's image of the layer by whole cells: same groups, same
    // distances, and its box centre nearest the layer's among the neighbouring cells.
    ASSERT_EQ(PDB[1].nbGroups, PDB[0].nbGroups);
    const f64 *a = PDB[0].groups[0]->coords()[0], *b = PDB[0].groups[1]->coords()[0];
    const f64 *ca = PDB[1].groups[0]->coords()[0], *cb = PDB[1].groups[1]->coords()[0];
    EXPECT_NEAR(std::sqrt(Dist2(a, b)), std::sqrt(Dist2(ca, cb)), 1e-9);
    EXPECT_NEAR(ca[1], a[1], 1e-9); // y is kept by -x,y,-z
}

// A click on a section header of a "#SYMOP" list builds one copy per operator of the
// section but its first (the identity), up to the next header.
TEST_F(MapWindowTest, ASectionHeaderBuildsACopyPerOperatorButTheFirst) {
    InstallTextWindowServices();
    DisposeAll();
    const std::string pdb = MapFixture("1zff.pdb.gz");
    ASSERT_GT(LoadPdbLayers(pdb.c_str(), nullptr, 0), 0);
    std::snprintf(gPathAndFilename, kPathMax, "%s", PDB[0].path);
    gCanAddRecentFile = 1;
    AddRecentFile('P');
    currentControlLayer = 0;
    RecomputeBBox(0);
    const std::string list = dir_ + "/symop.txt";
    std::ofstream(list) << "#SYMOP test\n/5 C121 (C2 monoclinic)\n X,Y,Z\n -X,Y,-Z\n"
                           " 1/2+X,1/2+Y,Z\n 1/2-X,1/2+Y,-Z\n/6 P1m1 (Pm monoclinic)\n X,Y,Z\n"
                           " X,-Y,Z\n";
    std::snprintf(gPathAndFilename, kPathMax, "%s", list.c_str());
    ++nbTextFiles;
    ASSERT_EQ(OpenTextFile(static_cast<u16>(nbTextFiles)), 0u);
    u16 slot = 0;
    while (slot < kMaxTextWindows && !textWind[slot].window)
        ++slot;
    ASSERT_LT(slot, kMaxTextWindows);
    char header[] = "/5 C121 (C2 monoclinic)";
    EXPECT_EQ(ProcessSym(header, slot, 2, 1), 0u);
    ASSERT_EQ(nbLayer, 3);
    EXPECT_STREQ(PDB[1].name, "-X,Y,-Z");
    EXPECT_STREQ(PDB[2].name, "1/2+X,1/2+Y,Z");
    EXPECT_STREQ(PDB[3].name, "1/2-X,1/2+Y,-Z");
    for (u16 s = 0; s < kMaxTextWindows; ++s)
        CloseTextFile(s);
    ResetUiServices();
}

// Matrix records in a text window: a click on any of the three row lines fills the
// transformation dialog with x' = M p + t read from the rows; OK moves the selected groups,
// undo takes the move back; Cancel or a damaged row changes nothing.
TEST_F(MapWindowTest, AMatrixRecordAppliesItsTransformationWithUndo) {
    InstallTextWindowServices();
    RegisterEditUndoCommands();
    // A quarter turn about z, then 10 A along x (BIOMT), and the same as MTRIX lines with a
    // damaged third row.
    const std::string list = dir_ + "/records.txt";
    std::ofstream(list) << "REMARK 350   BIOMT1   1  0.000000 -1.000000  0.000000       10.00000\n"
                           "REMARK 350   BIOMT2   1  1.000000  0.000000  0.000000        0.00000\n"
                           "REMARK 350   BIOMT3   1  0.000000  0.000000  1.000000        0.00000\n"
                           "MTRIX1   1  0.000000 -1.000000  0.000000       10.00000    1\n"
                           "MTRIX2   1  1.000000  0.000000  0.000000        0.00000    1\n"
                           "MTRIX3   1  0.000000  0.000000  1.000000\n";
    std::snprintf(gPathAndFilename, kPathMax, "%s", list.c_str());
    ++nbTextFiles;
    ASSERT_EQ(OpenTextFile(static_cast<u16>(nbTextFiles)), 0u);
    u16 slot = 0;
    while (slot < kMaxTextWindows && !textWind[slot].window)
        ++slot;
    ASSERT_LT(slot, kMaxTextWindows);
    for (u32 g = 0; g < PDB[0].nbGroups; ++g)
        PDB[0].groups[g]->flags |= kGroupSelected;
    f64 before[3];
    std::memcpy(before, PDB[0].groups[1]->coords()[0], sizeof before);
    const auto click = [&](u32 line) {
        ASSERT_TRUE(ReadTextLine(slot, line, linbuf));
        DoCrystalRecordClick(slot, line);
    };
    const auto at = [&](int k) { return PDB[0].groups[1]->coords()[0][k]; };

    // Cancel: nothing moves.
    headless::AnswerDialog(kMatrixTransformDialog, {headless::DialogStep::Hit(2)});
    click(1);
    EXPECT_DOUBLE_EQ(at(0), before[0]);

    // OK from the second row's line: x' = -y + 10, y' = x, z' = z.
    headless::AnswerDialog(kMatrixTransformDialog, {headless::DialogStep::Hit(1)});
    click(1);
    EXPECT_NEAR(at(0), -before[1] + 10, 1e-6);
    EXPECT_NEAR(at(1), before[0], 1e-6);
    EXPECT_NEAR(at(2), before[2], 1e-6);
    EXPECT_EQ(UndoCode, 8);
    DoBiDoUndo();
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(at(k), before[k], 1e-6) << k;

    // The MTRIX rows: the third lacks its translation: a message, nothing asked, no move.
    const size_t messages = headless::Messages().size();
    click(3);
    ASSERT_GT(headless::Messages().size(), messages);
    EXPECT_EQ(headless::Messages().back(),
              "These lines do not hold the three rows of a transformation matrix.");
    EXPECT_NEAR(at(0), before[0], 1e-6);
    for (u16 s = 0; s < kMaxTextWindows; ++s)
        CloseTextFile(s);
    ResetUiServices();
}

TEST_F(MapWindowTest, ACellMoveLineMovesTheLayerByCellEdges) {
    const f64 cell[6] = {10, 20, 30, 90, 90, 90};
    std::memcpy(PDB[0].cell, cell, sizeof cell);
    const f64 x = PDB[0].groups[0]->coords()[0][0], z = PDB[0].groups[0]->coords()[0][2];
    std::snprintf(linbuf, sizeof linbuf, "%s", "+0- a - c");
    DoUnitCellWindowClick(0);
    EXPECT_NEAR(PDB[0].groups[0]->coords()[0][0], x + 10, 1e-9);
    EXPECT_NEAR(PDB[0].groups[0]->coords()[0][2], z - 30, 1e-9);
    PDB[0].cell[0] = 0;
    DoUnitCellWindowClick(0);
    EXPECT_NE(headless::Messages().back().find("No unit cell size info"), std::string::npos);
}

TEST_F(MapWindowTest, MenuItemsOfTheMaps) {
    // File > Load Electron Density Map > CCP4 through the chooser, then Discard.
    OpenToolAndGraphicWindows();
    headless::AnswerOpenFile(MapFixture("density_be.ccp4"));
    headless::AnswerDialog(154, {headless::DialogStep::Hit(1)});
    Choose(11, 2);
    ASSERT_EQ(nbEmap, 1);
    EXPECT_STREQ(EMap[0].name, "density_be.ccp4");
    EXPECT_EQ(gRecentFiles[0].kind, '4');
    // The recent-files entry reopens it as a second map.
    headless::AnswerDialog(154, {headless::DialogStep::Hit(1)});
    DoOpenRecentFile(0, 1);
    EXPECT_EQ(nbEmap, 2);
    headless::AnswerOpenFile("");
    Choose(11, 3);
    EXPECT_EQ(nbEmap, 2);
    curEmap = 1;
    Choose(150, 3);
    EXPECT_EQ(nbEmap, 1);
    // File > Load Electrostatic Potential belongs to the surface commands
    // (tests/ui/surface/surface_ui_test.cpp).
    EXPECT_EQ(FindMenuCommand(140, 2), nullptr);
}

} // namespace
} // namespace ormex
