// The surfaces dialog (139), the surfaces and cavities window and the surface menu items,
// driven by replayed answers and clicks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "../../maps/phimap_bytes.h"
#include "../../model/model_fixture.h"
#include "app/cavity_window.h"
#include "app/events.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/window_records.h"
#include "core/redraw.h"
#include "maps/maps.h"
#include "maps/surface.h"
#include "maps/surface_files.h"
#include "model/layers.h"
#include "model/selection.h"
#include "platform/headless/headless.h"
#include "settings/colors.h"
#include "settings/settings.h"
#include "ui/surface/surface_ui.h"

namespace ormex {
namespace {

using testing::AddGroup;
using testing::MakeLayer;

class SurfaceUi : public testing::ModelTest {
  protected:
    void SetUp() override {
        testing::ModelTest::SetUp();
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
    }
    void TearDown() override {
        EXPECT_TRUE(headless::Failures().empty())
            << (headless::Failures().empty() ? "" : headless::Failures()[0]);
        if (CavityWind.window) KillWindow(&CavityWind);
        ClearMenuCommands();
        testing::ModelTest::TearDown();
    }
    // Carries out a menu item through the command table.
    static void Choose(i16 menu, i16 item) {
        const MenuCommand *c = FindMenuCommand(menu, item);
        ASSERT_NE(c, nullptr);
        c->handler(static_cast<u16>(item));
    }
    static void Replay(const std::string &text) {
        std::string error;
        ASSERT_TRUE(headless::LoadReplayText(text, &error)) << error;
    }
    // Three groups of carbon atoms: two balls far apart and a hollow shell around nothing,
    // so that the surface has pieces.
    static void MakeBalls(i16 layer) {
        MakeLayer(layer, "AGK");
        const f64 centres[3][3] = {{0, 0, 0}, {20, 0, 0}, {0, 20, 0}};
        for (u16 g = 0; g < 3; ++g)
            for (u16 a = 0; a < 4; ++a) {
                f64 *p = PDB[layer].groups[g]->coords()[a];
                p[0] = centres[g][0] + (a == 1 ? 1.4 : 0);
                p[1] = centres[g][1] + (a == 2 ? 1.4 : 0);
                p[2] = centres[g][2] + (a == 3 ? 1.4 : 0);
                PDB[layer].atoms[g][a].element = a == 3 ? 8 : 6;
            }
        currentControlLayer = layer;
    }
};

TEST_F(SurfaceUi, ComputeColoursByAtomAndTheWindowListsThePieces) {
    MakeBalls(0);
    gSurfInitialColor = 1;
    ComputeSurfaceCommand(0);
    const LayerRecord &L = PDB[0];
    ASSERT_GT(L.nbSurfaceTriangles, 0u);
    // By atom: each vertex has its atom's element colour.
    for (u32 v = 0; v < L.nbSurfaceVertices; ++v) {
        const SurfaceVertex &V = L.surfVertices[v];
        ASSERT_EQ(V.color, periodicTable[L.atoms[V.group][V.atom].element].color);
    }
    EXPECT_EQ(CavityWind.window, nullptr);
    // Window > Surface and Cavities: the pieces, three balls, three rows.
    RegisterSurfaceMenuCommands();
    Choose(kMenuWindow, 8);
    ASSERT_NE(CavityWind.window, nullptr);
    EXPECT_EQ(L.nbSurfacePieces, 2);
    EXPECT_EQ(CavityWind.content.bottom, 48);
    DrawCavityWind();
}

// Window > Surface and Cavities lists the pieces of a surface coloured by potential and
// changes no colour: every vertex keeps its colour and its potential (from which the
// colouring by potential gives the same colours again); the rows show the pieces' palette
// colours and areas.
TEST_F(SurfaceUi, TheWindowListsThePiecesAndChangesNoColour) {
    MakeBalls(0);
    gSurfInitialColor = 1;
    ComputeSurfaceCommand(0);
    LayerRecord &L = PDB[0];
    ASSERT_GT(L.nbSurfaceVertices, 0u);
    for (u32 v = 0; v < L.nbSurfaceVertices; ++v)
        L.surfVertices[v].scalar = v % 3 == 0 ? -2.5f : v % 3 == 1 ? 2.5f : 0.4f;
    ColorSurfaceByPotential(0);
    std::vector<u32> colours;
    std::vector<f32> values;
    for (u32 v = 0; v < L.nbSurfaceVertices; ++v) {
        colours.push_back(L.surfVertices[v].color);
        values.push_back(L.surfVertices[v].scalar);
    }
    RegisterSurfaceMenuCommands();
    Choose(kMenuWindow, 8);
    ASSERT_NE(CavityWind.window, nullptr);
    ASSERT_NE(L.surfPieces, nullptr);
    EXPECT_EQ(L.nbSurfacePieces, 2);
    for (u32 v = 0; v < L.nbSurfaceVertices; ++v) {
        ASSERT_EQ(L.surfVertices[v].color, colours[v]) << "vertex " << v;
        ASSERT_EQ(L.surfVertices[v].scalar, values[v]) << "vertex " << v;
    }
    ColorSurfaceByPotential(0);
    for (u32 v = 0; v < L.nbSurfaceVertices; ++v)
        ASSERT_EQ(L.surfVertices[v].color, colours[v]) << "vertex " << v;
    // The rows: each piece's palette colour; the outer surface of each ball measured.
    for (u32 k = 0; k <= L.nbSurfacePieces; ++k) {
        EXPECT_EQ(L.surfPieces[k].color, Color2Index(gDefaultColorLayer[k])) << k;
        EXPECT_GT(L.surfPieces[k].area, 0.0f) << k;
    }
    // Opened again, it is brought to the front: nothing changes either.
    Choose(kMenuWindow, 8);
    for (u32 v = 0; v < L.nbSurfaceVertices; ++v)
        ASSERT_EQ(L.surfVertices[v].color, colours[v]) << "vertex " << v;
}

TEST_F(SurfaceUi, TickAndColourClicks) {
    MakeBalls(0);
    gSurfInitialColor = 0; // by piece: the window opens with the computation
    ComputeSurfaceCommand(0);
    ASSERT_NE(CavityWind.window, nullptr);
    LayerRecord &L = PDB[0];
    ASSERT_EQ(L.nbSurfacePieces, 2);
    // Balls of 4 atoms are small: pieces under 68 A^3 start hidden; show them all first.
    for (u32 k = 0; k <= 2; ++k)
        L.surfPieces[k].flags |= 1;
    auto pieceOfRow = [&](int r) {
        for (u32 k = 0; k <= 2; ++k)
            if (L.surfPieces[k].displayRow == r) return k;
        return 99u;
    };
    const u32 p1 = pieceOfRow(1);
    gEvent.modifiers = 0;
    EXPECT_EQ(DoCavityWindClick(30, 16 + 11 * 1 + 3), 0);
    EXPECT_FALSE(L.surfPieces[p1].flags & 1);
    EXPECT_TRUE(gMustRedrawWindow & kRedrawCavities);
    // Shift on a hidden piece shows all; on a shown one hides all.
    gEvent.modifiers = kShiftKey;
    DoCavityWindClick(30, 16 + 11 * 1 + 3);
    for (u32 k = 0; k <= 2; ++k)
        EXPECT_TRUE(L.surfPieces[k].flags & 1);
    DoCavityWindClick(30, 16 + 3);
    for (u32 k = 0; k <= 2; ++k)
        EXPECT_FALSE(L.surfPieces[k].flags & 1);
    // A row past the last piece hits nothing.
    gEvent.modifiers = 0;
    EXPECT_EQ(DoCavityWindClick(30, 16 + 11 * 3 + 3), -1);
    // The colour box: the picked colour goes to the piece and its vertices.
    const RGBColor red{65535, 0, 0};
    headless::AnswerColor(red);
    EXPECT_EQ(DoCavityWindClick(260, 16 + 11 * 1 + 3), 0);
    EXPECT_EQ(L.surfPieces[p1].red, 65535);
    for (u32 t = 0; t < L.nbSurfaceTriangles; ++t)
        if (L.surfTriangles[t].piece == p1) {
            ASSERT_EQ(L.surfVertices[L.surfTriangles[t].v[0]].color, Color2Index(red));
        }
    // A cancelled picker changes nothing.
    headless::AnswerColorCancel();
    DoCavityWindClick(260, 16 + 11 * 1 + 3);
    EXPECT_EQ(L.surfPieces[p1].red, 65535);
    // Control: the groups lining the piece are selected; with Shift that piece alone shows.
    gEvent.modifiers = kControlKey | kShiftKey;
    DoCavityWindClick(100, 16 + 11 * 1 + 3);
    int selected = 0;
    for (u16 g = 0; g < L.nbGroups; ++g)
        selected += (L.groups[g]->flags & kGroupSelected) ? 1 : 0;
    EXPECT_EQ(selected, 1);
    for (u32 k = 0; k <= 2; ++k)
        EXPECT_EQ((L.surfPieces[k].flags & 1) != 0, k == p1);
    gEvent.modifiers = 0;
}

// A list of pieces taller than the screen has room for is cut to whole rows that end on the
// screen, with a scroll bar beside them: scrolled to its end, a click on the last row in
// view acts on the list's last piece. On a screen with room the window, made again for the
// same pieces, shows them all without a bar.
TEST_F(SurfaceUi, AListTallerThanTheScreenScrolls) {
    // 48 balls of four atoms, 10 A apart: 48 pieces.
    std::string kinds(48, 'G');
    MakeLayer(0, kinds.c_str());
    for (u16 g = 0; g < 48; ++g)
        for (u16 a = 0; a < 4; ++a) {
            f64 *p = PDB[0].groups[g]->coords()[a];
            p[0] = 10.0 * (g % 4) + (a == 1 ? 1.4 : 0);
            p[1] = 10.0 * (g / 4 % 4) + (a == 2 ? 1.4 : 0);
            p[2] = 10.0 * (g / 16) + (a == 3 ? 1.4 : 0);
            PDB[0].atoms[g][a].element = 6;
        }
    currentControlLayer = 0;
    const i16 screen = screenHeight;
    screenHeight = 300;
    gSurfInitialColor = 0; // by piece: the window opens with the computation
    ComputeSurfaceCommand(0);
    LayerRecord &L = PDB[0];
    ASSERT_EQ(L.nbSurfacePieces, 47);
    ASSERT_NE(CavityWind.window, nullptr);
    const Rect cut = GetWindowBounds(CavityWind.window);
    const i32 rows = (cut.bottom - cut.top - 15) / 11;
    EXPECT_LE(cut.bottom, 300) << "the window ends on the screen";
    EXPECT_GE(rows, 5);
    EXPECT_LT(rows, 48);
    EXPECT_EQ(cut.bottom - cut.top, 15 + 11 * rows) << "whole rows";
    EXPECT_EQ(cut.right - cut.left, kCavityWindowWidth + kCavityBarWidth);
    ControlRef bar = CavityWind.vScrollBar;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetControlMaximum(bar), 48 - rows);
    DrawCavityWind();
    // The bar's lower arrow moves the list by a row.
    gEvent.modifiers = 0;
    EXPECT_EQ(DoCavityWindClick(kCavityWindowWidth + 7, static_cast<i16>(cut.bottom - cut.top - 5)),
              0);
    EXPECT_EQ(GetControlValue(bar), 1);
    // At the end, the last row in view is the list's last: its tick shows that piece.
    SetControlValue(bar, GetControlMaximum(bar));
    DrawCavityWind();
    u32 last = 0;
    for (u32 k = 0; k <= 47; ++k) {
        L.surfPieces[k].flags &= ~1u;
        if (L.surfPieces[k].displayRow == 47) last = k;
    }
    EXPECT_EQ(DoCavityWindClick(30, static_cast<i16>(16 + 11 * (rows - 1) + 3)), 0);
    for (u32 k = 0; k <= 47; ++k)
        EXPECT_EQ((L.surfPieces[k].flags & 1) != 0, k == last) << k;
    // With room on the screen the whole list shows, without a bar.
    screenHeight = 1000;
    CreateCavityWindow(0);
    const Rect whole = GetWindowBounds(CavityWind.window);
    EXPECT_EQ(whole.bottom - whole.top, 15 + 11 * 48);
    EXPECT_EQ(whole.right - whole.left, kCavityWindowWidth);
    EXPECT_EQ(CavityWind.vScrollBar, nullptr);
    screenHeight = screen;
}

TEST_F(SurfaceUi, DialogRecoloursOnlyWhenTheColouringChanges) {
    MakeBalls(0);
    gSurfInitialColor = 1;
    ComputeSurfaceCommand(0);
    LayerRecord &L = PDB[0];
    for (u32 v = 0; v < L.nbSurfaceVertices; ++v)
        L.surfVertices[v].scalar = -1.8f;
    const u32 red = Color2Index(RGBColor{65535, 0, 0});
    ASSERT_NE(L.surfVertices[0].color, red);

    // Cancel after clicking radio buttons keeps everything.
    Replay("answer dialog 139 hit 15 hit 6 set 7 \"9\" hit 2\n");
    EXPECT_EQ(SurfacesPrefsDlog(), 1);
    EXPECT_EQ(gSurfInitialColor, 1);
    EXPECT_EQ(gSurfQuality, 1);
    EXPECT_NE(L.surfVertices[0].color, red);

    // By atom to by potential: recoloured; quality 9 is stored as 6; solid drawing.
    Replay("answer dialog 139 hit 15 hit 6 set 7 \"9\" hit 1\n");
    EXPECT_EQ(SurfacesPrefsDlog(), 0);
    EXPECT_EQ(gSurfInitialColor, 2);
    EXPECT_EQ(gSurfQuality, 6);
    EXPECT_EQ(gSurfaceRenderKind, 2);
    EXPECT_EQ(L.surfVertices[0].color, red);

    // Unchanged limits: no recolouring; a changed red limit recolours.
    L.surfVertices[0].color = 0;
    Replay("answer dialog 139 hit 1\n");
    SurfacesPrefsDlog();
    EXPECT_EQ(L.surfVertices[0].color, 0u);
    Replay("answer dialog 139 set 10 \"-3.6\" hit 1\n");
    SurfacesPrefsDlog();
    EXPECT_FLOAT_EQ(gPotSurfRed, -3.6f);
    EXPECT_EQ(L.surfVertices[0].color, Color2Index(PotentialColor(-1.8f)));
    EXPECT_NE(L.surfVertices[0].color, red);
}

TEST_F(SurfaceUi, PotentialColoursFollowTheLimits) {
    struct Case {
        f32 value;
        RGBColor colour;
    };
    for (const Case &c :
         {Case{-1.8f, {65535, 0, 0}}, Case{-5, {65535, 0, 0}}, Case{0, {65535, 65535, 65535}},
          Case{1.8f, {0, 0, 65535}}, Case{-0.9f, {65535, 32767, 32767}}}) {
        const RGBColor got = PotentialColor(c.value);
        EXPECT_EQ(got.red, c.colour.red) << c.value;
        EXPECT_EQ(got.green, c.colour.green) << c.value;
        EXPECT_EQ(got.blue, c.colour.blue) << c.value;
    }
    gPotSurfWhite = 1;
    EXPECT_EQ(PotentialColor(1).green, 65535);
    EXPECT_EQ(PotentialColor(0).red, 65535);
    EXPECT_LT(PotentialColor(0).green, 65535);
}

TEST_F(SurfaceUi, DiscardAndMenuRules) {
    MakeBalls(0);
    RegisterSurfaceMenuCommands();
    ASSERT_NE(FindMenuCommand(kMenuSurface, 1), nullptr);
    const MenuCommand *window = FindMenuCommand(kMenuWindow, 8);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->enabled(kMenuWindow, 8)); // no surface yet
    Choose(kMenuSurface, 1);
    EXPECT_GT(PDB[0].nbSurfaceTriangles, 0u);
    EXPECT_TRUE(window->enabled(kMenuWindow, 8));
    Choose(kMenuSurface, 2);
    EXPECT_EQ(PDB[0].nbSurfaceTriangles, 0u);
    EXPECT_EQ(PDB[0].surfVertices, nullptr);
    // Detect Wide Grooves: a 5.6 A probe; the balls have none, so no piece and no window.
    Choose(kMenuSurface, 10);
    EXPECT_EQ(PDB[0].nbSurfaceTriangles, 0u);
    EXPECT_EQ(CavityWind.window, nullptr);
    // "Quantify Surface Overlap" only says it is not there yet.
    Choose(kMenuSurface, 4);
    EXPECT_EQ(headless::Messages().back(), "In Development");
}

TEST_F(SurfaceUi, LoadedPotentialGoesOntoTheSurface) {
    MakeBalls(0);
    gSurfInitialColor = 1;
    gMapToSurf = 1;
    ComputeSurfaceCommand(0);
    // A potential of -5 everywhere around the balls, on a 1 A grid.
    PotentialGrid g;
    for (int k = 0; k < 3; ++k) {
        g.spacing[k] = 1;
        g.firstIndex[k] = -10;
        g.lastIndex[k] = 30;
        g.extent[k] = 41;
        g.gridIntervals[k] = 40;
        // The cell the grid spans, as the program's own potential maps carry it.
        g.cell[k] = g.gridIntervals[k] * g.spacing[k];
    }
    g.values.assign(41 * 41 * 41, -5.0f);
    g.name = "minus5";
    const std::string path = std::string(::testing::TempDir()) + "surface_ui_minus5.pot";
    ASSERT_EQ(WritePotentialMap(g, path.c_str()), 0u);
    RegisterSurfaceMenuCommands();
    headless::AnswerOpenFile(path);
    Choose(140, 1);
    EXPECT_EQ(nbEmap, 1);
    ASSERT_NE(EMap[0].grid, nullptr);
    const LayerRecord &L = PDB[0];
    EXPECT_EQ(L.surfVertices[0].scalar, -5.0f);
    EXPECT_EQ(L.surfVertices[0].color, Color2Index(RGBColor{65535, 0, 0}));
    // Cancelling the chooser adds nothing.
    headless::AnswerOpenFile("");
    Choose(140, 1);
    EXPECT_EQ(nbEmap, 1);
    std::remove(path.c_str());
}

// GRASP/DELPHI: a phimap of phi = x - 10 on a 1 A grid centred at (10, 10, 0); each vertex
// takes the value of its nearest grid point, so the ball at the origin turns red and the one
// at x = 20 blue. A damaged phimap is refused and changes nothing.
TEST_F(SurfaceUi, LoadedPhimapGoesOntoTheSurface) {
    MakeBalls(0);
    gSurfInitialColor = 1;
    gMapToSurf = 1;
    ComputeSurfaceCommand(0);
    const f32 centre[3] = {10, 10, 0};
    const std::string bytes = testing::PhimapBytes(
        41, 1.0f, centre, [](f64 x, f64, f64) { return static_cast<f32>(x - 10); });
    const std::string path = std::string(::testing::TempDir()) + "surface_ui_x.phi";
    std::ofstream(path, std::ios::binary) << bytes;
    RegisterSurfaceMenuCommands();
    headless::AnswerOpenFile(path);
    Choose(140, 2);
    EXPECT_TRUE(headless::Messages().empty());
    ASSERT_EQ(nbEmap, 1);
    EXPECT_EQ(EMap[0].potentialKind, 2);
    const LayerRecord &L = PDB[0];
    ASSERT_GT(L.nbSurfaceVertices, 0u);
    const RGBColor red = PotentialColor(-9), blue = PotentialColor(9);
    for (u32 v = 0; v < L.nbSurfaceVertices; ++v) {
        const SurfaceVertex &V = L.surfVertices[v];
        ASSERT_EQ(V.scalar, std::floor(V.x + 0.5f) - 10) << V.x << " " << V.y << " " << V.z;
        if (V.x < 4) {
            ASSERT_EQ(V.color, Color2Index(red));
        }
        if (V.x > 16) {
            ASSERT_EQ(V.color, Color2Index(blue));
        }
    }
    // A phimap cut short: a message, no map, the vertex values as they were.
    const std::string cut = path + ".cut";
    std::ofstream(cut, std::ios::binary)
        << bytes.substr(0, bytes.size() / 2) << bytes.substr(bytes.size() - 60);
    const f32 before = L.surfVertices[0].scalar;
    headless::AnswerOpenFile(cut);
    Choose(140, 2);
    EXPECT_EQ(headless::Messages().size(), 1u);
    EXPECT_EQ(nbEmap, 1);
    EXPECT_EQ(EMap[1].grid, nullptr);
    EXPECT_EQ(L.surfVertices[0].scalar, before);
    std::remove(path.c_str());
    std::remove(cut.c_str());
}

} // namespace
} // namespace ormex
