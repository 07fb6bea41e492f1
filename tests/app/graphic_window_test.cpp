// The graphic window after a load: the OpenGL view is drawn again when the window is
// exposed (an update event), the 3D image is never smaller than the window, the first
// layers of the program are centred (all models of a multi-model file), and File > Close
// removes the layer the title names and fits the view to what remains.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "app/events.h"
#include "app/idle.h"
#include "app/image_export.h"
#include "app/menus.h"
#include "app/opening.h"
#include "app_fixtures.h"
#include "core/fileutil.h"
#include "measure/centring.h"
#include "model/layers.h"
#include "model/pdbwrite_output.h"
#include "model/records.h"
#include "model/view.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/png_image.h"
#include "render/colour.h"
#include "render/scene.h"
#include "render/view_window.h"
#include "render/walk.h"
#include "settings/settings.h"

namespace ormex {
namespace {

class GraphicWindowTest : public FolderMenuTest {
  protected:
    GraphicWindowTest() : FolderMenuTest("graphic_window") {}
    // A glycine whose atoms are shifted by dx along x.
    static std::string Gly(int serial, double dx) {
        const double x[4] = {0.000, 1.458, 2.009, 1.251}, y[4] = {0.000, 0.000, 1.420, 2.390};
        const char *names[4] = {" N  ", " CA ", " C  ", " O  "};
        std::string out;
        for (int i = 0; i < 4; ++i) {
            char line[96];
            std::snprintf(line, sizeof line,
                          "ATOM  %5d %s GLY A   1    %8.3f%8.3f%8.3f  1.00 20.00\n", serial + i,
                          names[i], x[i] + dx, y[i], 0.0);
            out += line;
        }
        return out;
    }
    std::string Write(const std::string &name, const std::string &text) const {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    static u32 Open(const std::string &path) {
        std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
        return DoOpen(100, 0, 1);
    }
    static void IdlePass() { DoIdle(0, TickCount()); }
    // Pixels of the view's last frame that differ from the background.
    static int DrawnPixels() {
        const std::vector<u8> rgb = ReadGLPixels(ctx);
        const int r = Q3DbgColor.red >> 8, g = Q3DbgColor.green >> 8, b = Q3DbgColor.blue >> 8;
        int n = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            if (std::abs(rgb[i] - r) > 8 || std::abs(rgb[i + 1] - g) > 8 ||
                std::abs(rgb[i + 2] - b) > 8)
                ++n;
        return n;
    }
};

TEST_F(GraphicWindowTest, AnExposedViewIsDrawnAgain) {
    InitIndexedColors();
    ASSERT_EQ(Open(std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz"), 0u);
    ASSERT_TRUE(GraphicWind.window && ctx && RenderWithGL);
    IdlePass();
    ASSERT_GT(DrawnPixels(), 0) << "the first frame shows the molecule";
    BlankGLwind(); // what a menu or a note over the window leaves of it
    ASSERT_EQ(DrawnPixels(), 0);
    EventRecord update;
    update.what = kUpdateEvt;
    update.window = GraphicWind.window;
    DispatchEvent(update);
    EXPECT_GT(DrawnPixels(), 0) << "the update draws the frame again";
}

// A headless run that only opens files makes no GL context and draws no frame; the first
// read of the view's pixels draws the frame they show.
TEST_F(GraphicWindowTest, HeadlessViewIsDrawnOnlyWhenItsPixelsAreRead) {
    InitIndexedColors();
    ASSERT_EQ(Open(std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz"), 0u);
    ASSERT_TRUE(GraphicWind.window && ctx && RenderWithGL);
    IdlePass();
    EXPECT_FALSE(GLContextMade(ctx));
    EXPECT_GT(DrawnPixels(), 0);
    EXPECT_TRUE(GLContextMade(ctx));
}

// A frame of the idle pass, or of an update of the view, stops as soon as a press waits to be
// dispatched (on the desktop an X press the toolkit has not dispatched, so a click on the menu
// bar is answered at once; here a scripted press whose time has come): the walk draws no
// group, the window keeps its last frame and the frame is asked for again. Once the loop took
// the press, the next pass draws it whole.
TEST_F(GraphicWindowTest, AFrameStopsForAWaitingPressAndIsDrawnWholeAfterIt) {
    InitIndexedColors();
    ASSERT_EQ(Open(std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz"), 0u);
    ASSERT_TRUE(GraphicWind.window && ctx && RenderWithGL);
    IdlePass();
    ASSERT_GT(DrawnPixels(), 0) << "the first frame is drawn (the view's context is made)";
    ASSERT_EQ(gMustRedrawWindow & kRedrawGraphic, 0u);

    headless::QueueClick(ToolWind.window, Point{20, 20});
    ASSERT_TRUE(PressWaiting());
    gMustRedrawWindow |= kRedrawGraphic;
    nbGroupsRendered = 0;
    ServeDeferredRedraws();
    EXPECT_EQ(nbGroupsRendered, 0u) << "the idle pass's frame stopped before its first group";
    EXPECT_NE(gMustRedrawWindow & kRedrawGraphic, 0u) << "the frame is asked for again";
    gMustRedrawWindow = 0;
    WindowDraw(GraphicWind.window); // an update event of the view
    EXPECT_EQ(nbGroupsRendered, 0u) << "the update's frame stopped too";
    EXPECT_NE(gMustRedrawWindow & kRedrawGraphic, 0u) << "the update is left to the idle pass";

    // The loop takes the press: the frame asked for is drawn whole, once.
    EventRecord e;
    ASSERT_TRUE(WaitNextEvent(EventMask(kMouseDown), &e, 0));
    EXPECT_EQ(e.what, kMouseDown);
    EXPECT_FALSE(PressWaiting());
    ServeDeferredRedraws();
    EXPECT_GT(nbGroupsRendered, 70u) << "every residue of 1ubi is drawn";
    EXPECT_EQ(gMustRedrawWindow, 0u);
    EXPECT_GT(DrawnPixels(), 0);

    // A frame drawn otherwise (a drag's step, a picture) never stops for a press.
    if (headless::ScriptTime() > TickCount())
        headless::AdvanceTicks(headless::ScriptTime() - TickCount());
    headless::QueueClick(ToolWind.window, Point{20, 20});
    ASSERT_TRUE(PressWaiting());
    nbGroupsRendered = 0;
    PDBpreview();
    EXPECT_GT(nbGroupsRendered, 70u);
}

TEST_F(GraphicWindowTest, TheImageIsNeverSmallerThanTheWindow) {
    struct Case {
        i16 w, h; // asked for (the preferences file's or a window manager's size)
        i16 renderW, renderH;
    };
    for (const Case c : {Case{100, 120, 200, 200}, Case{150, 400, 200, 400},
                         Case{640, 90, 640, 200}, Case{500, 300, 500, 300}}) {
        KillGraphicWindow();
        RenderW = c.w;
        RenderH = c.h;
        CreateModelGraficsWindow(static_cast<u16>(RenderW), static_cast<u16>(RenderH));
        ASSERT_NE(GraphicWind.window, nullptr);
        EXPECT_EQ(RenderW, c.renderW) << c.w << "x" << c.h;
        EXPECT_EQ(RenderH, c.renderH) << c.w << "x" << c.h;
        const Rect content = GetWindowContentRect(GraphicWind.window);
        EXPECT_EQ(content.right, RenderW);
        EXPECT_EQ(content.bottom, RenderH);
    }
    KillGraphicWindow();
}

// The window manager sizes the graphic window (a drag of its border, or maximise, which
// also moves it): the same window takes the size, the 3D image is the window's content (the
// title says it, the frame read back and a saved picture have it), and its place follows;
// the window is not made anew (that would lose the maximised state and its place).
TEST_F(GraphicWindowTest, ASizeTheWindowManagerGivesIsTheViewsSizeInTheSameWindow) {
    InitIndexedColors();
    ASSERT_EQ(Open(std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz"), 0u);
    ASSERT_TRUE(GraphicWind.window && ctx && RenderWithGL);
    IdlePass();
    const WindowRef window = GraphicWind.window;
    struct Case {
        i16 top, left, width, height;
    };
    for (const Case c : {Case{20, 1, 1598, 1175}, Case{115, 20, 700, 500}}) {
        // What the window manager did, and the event it sends.
        MoveWindow(window, c.left, c.top);
        SizeWindow(window, c.width, c.height);
        EventRecord resized;
        resized.what = kWindowResized;
        resized.window = window;
        resized.message = (static_cast<u32>(c.width) << 16) | static_cast<u16>(c.height);
        DispatchEvent(resized);
        IdlePass();
        ASSERT_EQ(GraphicWind.window, window) << "the window was made anew";
        EXPECT_EQ(RenderW, c.width);
        EXPECT_EQ(RenderH, c.height);
        EXPECT_EQ(GraphicWind.content, (Rect{0, 0, c.height, c.width}));
        EXPECT_EQ(GraphicWind.top, c.top);
        EXPECT_EQ(GraphicWind.left, c.left);
        EXPECT_EQ(GraphicWind.hScrollBar, nullptr);
        EXPECT_EQ(GraphicWind.vScrollBar, nullptr);
        const std::string size =
            "(" + std::to_string(c.width) + " x " + std::to_string(c.height) + " )";
        EXPECT_NE(GetWTitle(window).find(size), std::string::npos) << GetWTitle(window);
        EXPECT_EQ(ReadGLPixels(ctx).size(), static_cast<size_t>(c.width) * c.height * 3);
        const std::string out = dir_ + "/view" + std::to_string(c.width) + ".png";
        std::snprintf(gPathAndFilename, kPathMax, "%s", out.c_str());
        std::string why;
        ASSERT_EQ(DoSaveGLimage(0, &why), 0u) << why;
        std::vector<u8> data, rgb;
        i32 w = 0, h = 0;
        ASSERT_TRUE(ReadWholeFile(out, &data));
        ASSERT_TRUE(DecodePNG(data, &rgb, &w, &h));
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
    DisposeAll();
}

TEST_F(GraphicWindowTest, AllModelsOfAFirstLoadAreCentred) {
    const std::string models =
        "MODEL        1\n" + Gly(1, 0) + "ENDMDL\nMODEL        2\n" + Gly(5, 20) + "ENDMDL\nEND\n";
    ASSERT_EQ(Open(Write("nmr.pdb", models)), 0u);
    ASSERT_EQ(nbLayer, 1);
    // The centre of the box around both models: x from 0 to 22.009, y from 0 to 2.39.
    EXPECT_NEAR(gViewMatrix[3][0], (0.0 + 22.009) / 2, 1e-3);
    EXPECT_NEAR(gViewMatrix[3][1], (0.0 + 2.390) / 2, 1e-3);
    EXPECT_NEAR(gViewMatrix[3][2], 0.0, 1e-3);
    // A later load leaves the view alone.
    const f64 cx = gViewMatrix[3][0];
    ASSERT_EQ(Open(Write("far.pdb", Gly(1, 100) + "END\n")), 0u);
    EXPECT_DOUBLE_EQ(gViewMatrix[3][0], cx);
}

// Saves every layer as a project (as Save > Project does) and answers the file's text.
std::string SaveProject(const std::string &path) {
    BeginPdbOutputBatch(path.c_str());
    for (i16 l = 0; l <= nbLayer; ++l)
        if (pdb_Output(l, path.c_str(), 1, 0, 0, 1) != 0) {
            EndPdbOutputBatch(false);
            return "";
        }
    EXPECT_TRUE(EndPdbOutputBatch(true));
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A multi-model entry (the first three models of 1s40) opened, zoomed and saved as a project,
// then that project opened in a program just started and saved again: the two saves are the
// same, the view record included (the view the file gives is the view shown, not fitted
// again).
TEST_F(GraphicWindowTest, AMultiModelProjectSavedAgainAfterReopeningIsTheSame) {
    ASSERT_EQ(Open(std::string(ORMEX_FIXTURES) + "/pdb/1s40_models1-3.pdb.gz"), 0u);
    ASSERT_EQ(nbLayer, 2);
    IdlePass();
    // The user zooms in: the view saved is no longer the fitted one.
    gViewScale *= 1.5;
    const f64 scale = gViewScale;
    const std::string first = SaveProject(dir_ + "/first.pdb");
    ASSERT_FALSE(first.empty());
    // A program just started: no layer, no graphic window, the factory view.
    DisposeAll();
    KillGraphicWindow();
    gViewScale = 1.0;
    ASSERT_EQ(Open(dir_ + "/first.pdb"), 0u);
    ASSERT_EQ(nbLayer, 2);
    IdlePass();
    EXPECT_NEAR(gViewScale, scale, 1e-9 * scale) << "the saved view, to its 12 decimals";
    const std::string second = SaveProject(dir_ + "/second.pdb");

    std::size_t at = 0, line = 1;
    while (at < first.size() && at < second.size() && first[at] == second[at])
        line += first[at++] == '\n';
    EXPECT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second) << "the saves differ at line " << line << ":\n"
                                 << first.substr(first.rfind('\n', at) + 1, 80) << "\n"
                                 << second.substr(second.rfind('\n', at) + 1, 80);
    DisposeAll();
}

// A view saved where none was shown (camera distance 0, scale 1: a run without a window)
// is fitted when the file is opened.
TEST_F(GraphicWindowTest, AViewSavedWithoutACameraIsFittedOnOpening) {
    const std::string text = Gly(1, 0) + "ORMEXV default;\n"
                                         "ORMEXV      1.000000000000       0.000000000000      "
                                         "20.000000000000\n"
                                         "ORMEXV 1 0 0\nORMEXV 0 1 0\nORMEXV 0 0 1\n"
                                         "ORMEXV 1 1 0\nORMEXV 0 0 0\nEND\n";
    ASSERT_EQ(Open(Write("unshown.pdb", text)), 0u);
    IdlePass();
    EXPECT_GT(gViewScale, 2.0) << "a glycine fitted to the window is drawn large";
    DisposeAll();
}

TEST_F(GraphicWindowTest, CloseRemovesTheLayerTheTitleNamesAndRefitsTheView) {
    for (int layers : {2, 3}) {
        DisposeAll();
        const char *names[3] = {"first", "second", "third"};
        for (int i = 0; i < layers; ++i)
            ASSERT_EQ(Open(Write(std::string(names[i]) + ".pdb", Gly(1, 30.0 * i) + "END\n")), 0u);
        IdlePass();
        const std::string last = names[layers - 1];
        ASSERT_EQ(GetWTitle(GraphicWind.window).rfind(last + "  (", 0), 0u)
            << GetWTitle(GraphicWind.window);
        EXPECT_EQ(currentControlLayer, layers - 1)
            << "the layer the title names is the current one";
        gViewScale = 123.0; // a zoom that does not fit
        gEvent.modifiers = 0;
        DoFileMenu(kFileClose);
        IdlePass();
        ASSERT_EQ(nbLayer, layers - 2);
        for (int i = 0; i <= nbLayer; ++i)
            EXPECT_STRNE(PDB[i].name, last.c_str()) << layers;
        EXPECT_STREQ(PDB[0].name, "first");
        // The title names the layer that is current now, and the view fits what remains.
        EXPECT_EQ(GetWTitle(GraphicWind.window)
                      .rfind(std::string(PDB[currentControlLayer].name) + "  (", 0),
                  0u)
            << GetWTitle(GraphicWind.window);
        EXPECT_NE(gViewScale, 123.0);
    }
    DisposeAll();
}

// File > Close after the view was centred on a residue: the view is centred again on what
// remains shown and fitted to it (a zoom fitted about the residue showed part of it only).
TEST_F(GraphicWindowTest, CloseCentresAndFitsTheViewOnWhatRemains) {
    InitIndexedColors();
    const char *names[3] = {"first", "second", "third"};
    for (int i = 0; i < 3; ++i) {
        std::string text;
        for (int r = 0; r < 4; ++r)
            text += Gly(4 * r + 1, 30.0 * i + 3.8 * r);
        ASSERT_EQ(Open(Write(std::string(names[i]) + ".pdb", text + "END\n")), 0u);
    }
    IdlePass();
    CenterGroup(0, 0, 1, 1, 1); // the first residue of "first"
    const f64 residue[3] = {gViewMatrix[3][0], gViewMatrix[3][1], gViewMatrix[3][2]};
    ASSERT_LT(std::fabs(residue[0] - 1.458), 0.01) << "centred on the residue's CA";
    SelectWindow(GraphicWind.window);
    gEvent.modifiers = 0;
    DoFileMenu(kFileClose); // "third", the current layer
    ASSERT_EQ(nbLayer, 1);
    // The box of the atoms shown, from the layers' coordinates.
    f64 lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
    for (i16 l = 0; l <= nbLayer; ++l)
        for (u32 g = 0; g < PDB[l].nbGroups; ++g)
            for (u32 a = 0; a < PDB[l].groups[g]->atomCount; ++a)
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], PDB[l].groups[g]->coords()[a][k]);
                    hi[k] = std::max(hi[k], PDB[l].groups[g]->coords()[a][k]);
                }
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(gViewMatrix[3][k], (lo[k] + hi[k]) / 2, 1e-3) << "centre " << k;
    // Every atom of what remains lies in the window drawn, and the two layers fill most of
    // its width (they are 33.6 A long and a few A high).
    IdlePass();
    GL_SetCameraPos();
    i16 left = 32767, right = -32768;
    for (i16 l = 0; l <= nbLayer; ++l)
        for (u32 g = 0; g < PDB[l].nbGroups; ++g)
            for (u32 a = 0; a < PDB[l].groups[g]->atomCount; ++a) {
                i16 s[2];
                GL_IntersectScreen(s, PDB[l].groups[g]->coords()[a]);
                EXPECT_GE(s[0], 0);
                EXPECT_LE(s[0], RenderW);
                EXPECT_GE(s[1], 0);
                EXPECT_LE(s[1], RenderH);
                left = std::min(left, s[0]);
                right = std::max(right, s[0]);
            }
    EXPECT_GT(right - left, RenderW / 2) << "fitted, not a part of it zoomed";
    DisposeAll();
}

} // namespace
} // namespace ormex
