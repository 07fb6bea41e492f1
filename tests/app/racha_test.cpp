// The Ramachandran window on the headless back end: opened from the Window menu, the plot's
// frame, zones, scales and points in its pixels, the residues under the pointer, the drag
// that turns phi or psi with its undo and redo, the point buffer across layer removal, and
// the torsions written to a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../align/ss_fixture.h"
#include "align/rama_zones.h"
#include "app/events.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/placement.h"
#include "app/racha_window.h"
#include "core/undo.h"
#include "frame_fixture.h"
#include "model/selection.h"
#include "model/view.h"
#include "platform/png_image.h"
#include "prefs/window_geometry.h"
#include "render/colour.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {
namespace {

using sstest::Torsions;

constexpr Torsions kAlpha{-60, -45, 180};

class RachaTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        InitIndexedColors();
        ClearMenuCommands();
        RegisterFrameMenuCommands();
        BuildMenuBar();
    }
    // Layer 0: a chain with the given torsions, every residue selected, coloured red.
    void Chain(const std::vector<Torsions> &t) {
        if (PDB[0].groups) DestroyLayer(0);
        sstest::BuildChain(0, t);
        currentControlLayer = 0;
        for (u32 i = 0; i < PDB[0].nbGroups; ++i) {
            PDB[0].groups[i]->flags |= kGroupSelected;
            PDB[0].groups[i]->sideColor = Color2Index(RGBColor{65535, 0, 0});
        }
    }
    // A chain of n alpha residues, all selected, in an open plot.
    void OpenPlot(u32 n) {
        Chain(std::vector<Torsions>(n, kAlpha));
        ASSERT_EQ(DrawRacha(0), 0u);
    }
    static Canvas &Plot() { return *GetWindowCanvas(rachaWind.window); }
    static RGBColor At(i16 x, i16 y) { return Plot().GetCPixel(x, y); }
    static Point PointOf(u16 g) {
        f64 phi, psi;
        GetPhiPsi(0, g, &phi, &psi);
        Point p;
        RachaPixelOf(phi, psi, &p.h, &p.v);
        return p;
    }
    static f64 Phi(u16 g) { return sstest::Phi(0, g); }
    static f64 Psi(u16 g) { return sstest::Psi(0, g); }
    // The texts drawn into the plot since recording began.
    static std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (const CanvasCall &c : Plot().Calls())
            if (c.op == "DrawString") out.push_back(c.text);
        return out;
    }
};

bool Is(const RGBColor &c, u16 r, u16 g, u16 b) {
    return c.red == r && c.green == g && c.blue == b;
}

// The layer's name at the plot's foot: the first 8 characters, then an ellipsis when the
// name is longer; a name of 8 is shown whole.
TEST_F(RachaTest, TheLayerNameIsCutWithAnEllipsis) {
    OpenPlot(5);
    for (const auto &[name, shown] :
         {std::pair<const char *, const char *>{"non_zero_origin_map", "non_zero\x85"},
          {"8_chars_", "8_chars_"}}) {
        std::snprintf(PDB[0].name, sizeof PDB[0].name, "%s", name);
        Plot().SetRecording(true);
        Plot().ClearCalls();
        RachaPlot(0, 1);
        const std::vector<std::string> texts = Texts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), shown), texts.end()) << name;
    }
}

TEST_F(RachaTest, TheWindowMenuOpensThePlotAndTheIdlePassDrawsIt) {
    Chain(std::vector<Torsions>(12, kAlpha));
    UpdateMenus();
    ASSERT_NE(FindMenuCommand(kMenuWindow, 6), nullptr);
    DoMenuCommand((static_cast<u32>(kMenuWindow) << 16) | 6);
    ASSERT_NE(rachaWind.window, nullptr);
    EXPECT_EQ(GetWTitle(rachaWind.window), "Ramachandran Plot");
    EXPECT_EQ(FrontWindow(), rachaWind.window);
    EXPECT_TRUE(gMustRedrawWindow & kRedrawRamachandran);
    ServeDeferredRedraws();
    // 300 x 300: W = H = 220. White frame and midlines on black.
    EXPECT_TRUE(Is(At(200, 260), 65535, 65535, 65535));
    EXPECT_TRUE(Is(At(40, 200), 65535, 65535, 65535));
    EXPECT_TRUE(Is(At(260, 150), 65535, 65535, 65535));
    EXPECT_TRUE(Is(At(150, 100), 65535, 65535, 65535));
    EXPECT_TRUE(Is(At(100, 100), 0, 0, 0));
    // Zone 2's vertex (-100, -50) in yellow (a core zone), zone 5's (-50, -180) in blue.
    i16 x, y;
    RachaPixelOf(-100, -50, &x, &y);
    EXPECT_TRUE(Is(At(x, y), 65535, 65535, 0));
    RachaPixelOf(-50, -170, &x, &y);
    EXPECT_TRUE(Is(At(x, y), 0, 0, 65535));
    // The residues' crosses in their colour, at their phi and psi (half-size 1: W < 270).
    const Point p = PointOf(5);
    EXPECT_TRUE(Is(At(p.h, p.v), 65535, 0, 0));
    EXPECT_TRUE(Is(At(static_cast<i16>(p.h + 1), p.v), 65535, 0, 0));
    EXPECT_TRUE(Is(At(static_cast<i16>(p.h + 2), p.v), 0, 0, 0));
    // Zones off: the vertex is background.
    gRamaShowZones = 0;
    RachaPlot(0, 1);
    RachaPixelOf(-100, -50, &x, &y);
    EXPECT_TRUE(Is(At(x, y), 0, 0, 0));
}

TEST_F(RachaTest, AWidePlotLabelsEveryScaleValueAndDrawsLargerMarks) {
    OpenPlot(6);
    Plot().SetRecording(true);
    auto numbers = [&] {
        int n = 0;
        for (const std::string &t : Texts())
            n += !t.empty() && (std::isdigit(static_cast<unsigned char>(t.back())) != 0);
        return n;
    };
    // 300 x 300 (W = 220): every second value from -180, above and below, left and right.
    RachaPlot(0, 1);
    EXPECT_EQ(numbers(), 4 * 7);
    Plot().ClearCalls();
    rachaWind.content = Rect{0, 0, 400, 400}; // W = 320
    SizeWindow(rachaWind.window, 400, 400);
    RachaPlot(0, 1);
    EXPECT_EQ(numbers(), 4 * 13);
    const Point p = PointOf(3);
    EXPECT_TRUE(Is(At(static_cast<i16>(p.h + 2), p.v), 65535, 0, 0));
    EXPECT_TRUE(Is(At(static_cast<i16>(p.h + 3), p.v), 0, 0, 0));
}

TEST_F(RachaTest, TheStripNamesAtMostTwentyResiduesUnderThePointer) {
    OpenPlot(30);
    RachaPlot(0, 1);
    const Point p = PointOf(10);
    Plot().SetRecording(true);
    RachaClick(0, p.h, p.v, 1); // centre only: names the residues, turns no torsion
    std::string strip;
    for (const std::string &t : Texts())
        strip = t;
    int names = 0;
    for (size_t k = strip.find("ALA"); k != std::string::npos; k = strip.find("ALA", k + 1))
        ++names;
    EXPECT_EQ(names, 20) << strip;
    EXPECT_EQ(strip.rfind("A: ALA", 0), 0u) << strip;
    EXPECT_EQ(gRedrawControlWhichLayer, 0);
    EXPECT_EQ(UndoCode, 4)
        << "the view was centred on the residue (CenterGroup), no torsion turned";
}

TEST_F(RachaTest, AClickOnNoResidueChangesNothing) {
    OpenPlot(6);
    const f64 before = Psi(3);
    headless::QueueDrag(rachaWind.window, Point{250, 250}, Point{200, 200}, 10);
    RachaClick(0, 250, 250, 0);
    EXPECT_EQ(Psi(3), before);
    EXPECT_EQ(UndoCode, 0);
}

TEST_F(RachaTest, DragWithKeyCTurnsPsiOnlyAndUndoAndRedoReplayIt) {
    std::vector<Torsions> t(10, kAlpha);
    t[2] = Torsions{-120, 130, 180}; // elsewhere in the plot
    Chain(t);
    SelectNone(0, 0);
    PDB[0].groups[2]->flags |= kGroupSelected;
    PDB[0].groups[5]->flags |= kGroupSelected;
    ASSERT_EQ(DrawRacha(0), 0u);
    const f64 phi0 = Phi(5), psi0 = Psi(5), phi4 = Phi(4);
    const f64 ca[3] = {PDB[0].groups[5]->coords()[1][0], PDB[0].groups[5]->coords()[1][1],
                       PDB[0].groups[5]->coords()[1][2]};
    const Point from = PointOf(5);
    const Point to{static_cast<i16>(from.h + 30), static_cast<i16>(from.v - 40)};
    f64 wantPhi, wantPsi;
    RachaAnglesAt(to.h, to.v, &wantPhi, &wantPsi);
    headless::QueueHoldKey('C', 200);
    headless::QueueDrag(rachaWind.window, from, to, 20);
    RachaClick(0, from.h, from.v, 0);
    UpdateMenus();
    EXPECT_NEAR(Phi(5), phi0, 1e-6);
    EXPECT_NEAR(Psi(5), wantPsi, 1e-6);
    EXPECT_NEAR(Phi(4), phi4, 1e-6);
    // Forward turns move the C-terminal side: residue 5's CA stays.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(PDB[0].groups[5]->coords()[1][k], ca[k]);
    EXPECT_EQ(UndoCode, 5);
    EXPECT_EQ(RedoCode, 0);
    EXPECT_EQ(undoOmgPhiPsi.group, 5);
    // Edit > Undo brings the torsions back and keeps the selection.
    DoMenuCommand((static_cast<u32>(kMenuEdit) << 16) | 1);
    EXPECT_NEAR(Phi(5), phi0, 1e-6);
    EXPECT_NEAR(Psi(5), psi0, 1e-6);
    EXPECT_EQ(UndoCode, 0);
    EXPECT_EQ(RedoCode, 5);
    EXPECT_TRUE(PDB[0].groups[2]->flags & kGroupSelected);
    EXPECT_TRUE(PDB[0].groups[5]->flags & kGroupSelected);
    // Redo turns it again and leaves the residue the only one selected.
    UpdateMenus();
    DoMenuCommand((static_cast<u32>(kMenuEdit) << 16) | 2);
    EXPECT_NEAR(Psi(5), wantPsi, 1e-6);
    EXPECT_EQ(UndoCode, 5);
    EXPECT_FALSE(PDB[0].groups[2]->flags & kGroupSelected);
    EXPECT_TRUE(PDB[0].groups[5]->flags & kGroupSelected);
}

TEST_F(RachaTest, DragWithoutKeysTurnsBothAndKeyNHoldsPsi) {
    OpenPlot(10);
    for (const char key : {'\0', 'N', '9'}) {
        SelectNone(0, 0);
        PDB[0].groups[5]->flags |= kGroupSelected;
        const f64 phi0 = Phi(5), psi0 = Psi(5);
        const Point from = PointOf(5);
        const Point to{static_cast<i16>(from.h - 20), static_cast<i16>(from.v + 30)};
        f64 wantPhi, wantPsi;
        RachaAnglesAt(to.h, to.v, &wantPhi, &wantPsi);
        // The clock catches up with the script, so that the drag starts now.
        if (headless::ScriptTime() > TickCount())
            headless::AdvanceTicks(headless::ScriptTime() - TickCount());
        if (key) headless::QueueHoldKey(key, 200);
        headless::QueueDrag(rachaWind.window, from, to, 10);
        RachaClick(0, from.h, from.v, 0);
        EXPECT_NEAR(Phi(5), wantPhi, 1e-6) << key;
        EXPECT_NEAR(Psi(5), key ? psi0 : wantPsi, 1e-6) << key;
        EXPECT_NE(Phi(5), phi0);
        DoBiDoUndo();
        EXPECT_NEAR(Phi(5), phi0, 1e-6);
        EXPECT_NEAR(Psi(5), psi0, 1e-6);
    }
}

TEST_F(RachaTest, AValueBeyondTheFrameIsClampedToIt) {
    OpenPlot(6);
    ASSERT_TRUE(RachaDragTo(0, 3, 5, 2, 0)); // left of and above the frame
    EXPECT_NEAR(std::fabs(Phi(3)), 180, 1e-6);
    EXPECT_NEAR(std::fabs(Psi(3)), 180, 1e-6);
}

TEST_F(RachaTest, UndoIsOfferedOnlyForCodesThatCanBeReplayed) {
    UndoCode = 5;
    UpdateMenus();
    EXPECT_TRUE(IsMenuItemEnabled(GetMenuHandle(kMenuEdit), 1));
    UndoCode = 11; // no replay registered
    UpdateMenus();
    EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kMenuEdit), 1));
    DoBiDoUndo();
    EXPECT_EQ(UndoCode, 0);
    EXPECT_EQ(RedoCode, 11);
}

TEST_F(RachaTest, ThePointsFollowTheLayersAndNeverOutrunThem) {
    OpenPlot(12);
    RachaPlot(0, 1);
    // A second, shorter layer takes place 0 when the first goes.
    sstest::BuildChain(1, std::vector<Torsions>(3, kAlpha));
    for (u32 i = 0; i < 3; ++i) {
        PDB[1].groups[i]->flags |= kGroupSelected;
        PDB[1].groups[i]->sideColor = Color2Index(RGBColor{0, 65535, 0});
    }
    DoRemoveLayer(0);
    ASSERT_EQ(nbLayer, 0);
    ASSERT_EQ(PDB[0].nbGroups, 3);
    const Point p = PointOf(1);
    Plot().SetRecording(true);
    RachaClick(0, p.h, p.v, 1);
    RachaPlot(0, 1);
    EXPECT_TRUE(Is(At(p.h, p.v), 0, 65535, 0));
    DisposeAll();
    RachaPlot(0, 1); // the window is closed with the layers: nothing drawn, nothing read
    EXPECT_EQ(rachaWind.window, nullptr);
}

TEST_F(RachaTest, TheValuesOfTheSelectedResiduesGoToAFile) {
    Chain({{-70, 140, 180}, {-60, -45, 179}, {-120, 130, -178}, {-65, -40, 180}});
    std::snprintf(PDB[0].name, sizeof PDB[0].name, "chain");
    PDB[0].groups[0]->flags &= ~static_cast<u32>(kGroupSelected);
    const std::string path = testing_util::WriteTemp("rama_dump.txt", "earlier line\n");
    DumpPhiPsi(0, path.c_str()); // assigns the secondary structure first
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    // The first line stays; residue 0 is not selected; residue 3 has no psi.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "earlier line");
    char want[160];
    std::snprintf(want, sizeof want, "chain\tALA\t%c\t179.000\t-60.000\t-45.000",
                  (PDB[0].groups[1]->flags & kGroupHelix) ? 'H' : ' ');
    EXPECT_EQ(lines[1], want);
    EXPECT_EQ(lines[2].substr(0, 14), "chain\tALA\t \t-1");
    headless::SetMessageStream(nullptr);
    DumpPhiPsi(0, "/nonexistent/folder/dump.txt");
    ASSERT_FALSE(headless::Messages().empty());
    EXPECT_EQ(headless::Messages().back(),
              std::string("Cannot open file /nonexistent/folder/dump.txt: ") +
                  std::strerror(ENOENT) + ".");
}

TEST_F(RachaTest, FileSaveImageWithThePlotInFrontSavesThePlotAsAPng) {
    OpenPlot(3);
    SelectWindow(rachaWind.window);
    ASSERT_EQ(FrontWindow(), rachaWind.window);
    const std::string path = testing_util::WriteTemp("rama_plot.png", "old");
    headless::AnswerSaveFile(path);
    const MenuCommand *save = FindMenuCommand(kMenuSave, 15);
    ASSERT_NE(save, nullptr);
    save->handler(15);
    std::vector<u8> data, rgb;
    i32 w = 0, h = 0;
    ASSERT_TRUE(ReadWholeFile(path, &data));
    ASSERT_TRUE(DecodePNG(data, &rgb, &w, &h));
    EXPECT_EQ(w, Plot().Width());
    EXPECT_EQ(h, Plot().Height());
    EXPECT_EQ(rgb, Plot().ToRGB());
    EXPECT_TRUE(headless::Failures().empty());
    // A folder that does not exist: a message, nothing written.
    headless::SetMessageStream(nullptr);
    headless::AnswerSaveFile("/nonexistent/folder/plot.png");
    save->handler(15);
    ASSERT_FALSE(headless::Messages().empty());
    EXPECT_EQ(headless::Messages().back(),
              std::string("Cannot save the image in /nonexistent/folder/plot.png: ") +
                  std::strerror(ENOENT) + ".");
}

// The size of a plot made to fit: kept when it fits, else the plot (the content less 80
// pixels each way) scaled as a whole, never below the window's least size.
TEST(RachaContentWithin, APlotTooLargeKeepsItsProportions) {
    const auto size = [](i16 w, i16 h) { return Rect{0, 0, h, w}; };
    struct Case {
        const char *what;
        Rect content;
        i32 width, height;
        Rect expected;
    } cases[] = {
        {"fits: kept", size(300, 300), 1280, 979, size(300, 300)},
        {"as large as the room: kept", size(1280, 979), 1280, 979, size(1280, 979)},
        {"taller: a square plot stays square", size(990, 990), 1278, 979, size(979, 979)},
        {"wider: W : H kept (1320 x 620 to 920 x 432)", size(1400, 700), 1000, 979,
         size(1000, 512)},
        {"oblong: W : H kept (620 x 1070 to 520 x 899)", size(700, 1150), 1278, 979,
         size(600, 979)},
        {"smaller than the least size: raised to it", size(150, 120), 1280, 979, size(200, 200)},
        {"a flat plot is not made lower than the least size", size(1500, 220), 1000, 979,
         size(1000, 200)},
        {"bounds smaller than the least size: the bounds", size(300, 300), 180, 150,
         size(180, 150)},
    };
    for (const Case &c : cases) {
        const Rect got = RachaContentWithin(c.content, c.width, c.height);
        EXPECT_EQ(got, c.expected) << c.what << ": got " << got.right << " x " << got.bottom;
        if (c.width >= 200 && c.height >= 200) {
            EXPECT_LE(got.right, c.width) << c.what;
            EXPECT_LE(got.bottom, c.height) << c.what;
        }
    }
}

// A plot kept larger than the screen has room for (a size saved on a larger screen, or grown
// by the user) opens at the size that fits, square as it was, and the record takes that
// size: the plot is drawn to it, a pixel maps back to the torsions drawn there, and the
// preferences save it.
TEST_F(RachaTest, APlotTallerThanTheScreenOpensAtTheSizeThatFits) {
    screenWidth = 1280;
    screenHeight = 1024;
    rachaWind.top = 20;
    rachaWind.left = 32;
    rachaWind.content = Rect{0, 0, 990, 990};
    const Point room = LargestContentOnScreen();
    ASSERT_LT(room.v, 990);
    OpenPlot(12);
    const i16 side = room.v;
    EXPECT_EQ(rachaWind.content, (Rect{0, 0, side, side}));
    EXPECT_EQ(GetWindowContentRect(rachaWind.window), rachaWind.content);
    const Rect b = GetWindowBounds(rachaWind.window);
    const FrameMargins m = GetFrameMargins();
    EXPECT_GE(b.top - m.top, 0);
    EXPECT_LE(b.bottom + m.bottom, 1024);
    EXPECT_LE(b.right + m.right, 1280);
    EXPECT_EQ(GetWindowGeometry(SavedWindow::Ramachandran).content, rachaWind.content);
    EXPECT_EQ(GetWindowGeometry(SavedWindow::Ramachandran).top, b.top);

    // The plot's frame ends at W + 40 = side - 40 each way; a residue's cross is drawn at
    // its torsions and the pixel there maps back to them.
    ServeDeferredRedraws();
    const i16 end = static_cast<i16>(side - 40);
    EXPECT_TRUE(Is(At(end, 300), 65535, 65535, 65535));
    EXPECT_TRUE(Is(At(600, end), 65535, 65535, 65535));
    EXPECT_TRUE(Is(At(static_cast<i16>(end + 1), 300), 0, 0, 0));
    const Point p = PointOf(5);
    EXPECT_TRUE(Is(At(p.h, p.v), 65535, 0, 0));
    f64 phi, psi;
    RachaAnglesAt(p.h, p.v, &phi, &psi);
    EXPECT_NEAR(phi, Phi(5), 360.0 / (side - 80));
    EXPECT_NEAR(psi, Psi(5), 360.0 / (side - 80));
}

// With the tool window at the top of the screen, a plot cut to the screen's height would
// cover the palette: it goes below it, cut further, its width following its height.
TEST_F(RachaTest, APlotMadeSmallerStaysOffThePaletteAndSquare) {
    screenWidth = 1280;
    screenHeight = 1024;
    ToolWind.top = 40;
    ToolWind.left = 20;
    ASSERT_EQ(CreateToolWindow(), 0u);
    rachaWind.top = 20;
    rachaWind.left = 32;
    rachaWind.content = Rect{0, 0, 990, 990};
    OpenPlot(12);
    const Rect b = GetWindowBounds(rachaWind.window);
    const Rect tool = GetWindowBounds(ToolWind.window);
    const FrameMargins m = GetFrameMargins();
    EXPECT_GT(b.top - m.top, tool.bottom + m.bottom) << "below the tool window";
    EXPECT_LE(b.bottom + m.bottom, 1024);
    EXPECT_EQ(rachaWind.content.right, rachaWind.content.bottom) << "square";
    EXPECT_EQ(GetWindowContentRect(rachaWind.window), rachaWind.content);
    EXPECT_GE(rachaWind.content.bottom, 600);
}

} // namespace
} // namespace ormex
