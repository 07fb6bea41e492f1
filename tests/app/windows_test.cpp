// Window records and the graphic window's geometry, title, scroll offsets and zoom box.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/windows.h"
#include "frame_fixture.h"
#include "measure/pick.h"
#include "model/mutation_state.h"
#include "modelling/tools_state.h"
#include "platform/canvas.h"
#include "render/view_window.h"
#include "settings/settings.h"

namespace ormex {
namespace {

class WindowsTest : public FrameTest {};

TEST_F(WindowsTest, SmallRequestsGetTheMinimumSize) {
    WindowRecord tool, graphic;
    graphic.top = 120;
    graphic.left = 30;
    const GraphicWindowGeometry g =
        ComputeGraphicWindowGeometry(150, 150, false, tool, graphic, 1024, 768);
    EXPECT_EQ(g.content, (Rect{0, 0, 200, 200}));
    EXPECT_EQ(g.top, 120); // the stored position stays
    EXPECT_EQ(g.left, 30);
}

TEST_F(WindowsTest, ALinkedWindowGoesUnderTheToolWindowAndIsCutToTheScreen) {
    WindowRecord tool, graphic;
    tool.top = 40;
    tool.left = 8;
    tool.content = Rect{0, 0, 55, 640};
    const GraphicWindowGeometry g =
        ComputeGraphicWindowGeometry(1000, 1000, true, tool, graphic, 1024, 768);
    // Ending at the screen's bottom from 115 (768 - 90 would run 25 pixels past it): the
    // tool window is as high as a window goes, so the graphic window is cut, not moved.
    EXPECT_EQ(g.content, (Rect{0, 0, 653, 1000}));
    EXPECT_EQ(g.top, 115);
    EXPECT_EQ(g.left, 8);
    const GraphicWindowGeometry wide =
        ComputeGraphicWindowGeometry(1500, 300, false, tool, graphic, 1024, 768);
    EXPECT_EQ(wide.content, (Rect{0, 0, 300, 1024}));
    EXPECT_EQ(wide.left, 0);
}

// A size saved on a larger screen or a place partly off the screen (the preferences keep
// the size): the window keeps its size where the screen can hold it, moved back onto the
// screen (left and up, as far as the screen's left edge and the highest place a window
// opens, never right nor down), and is cut to what still does not fit, with the window
// manager's frame on the screen.
TEST_F(WindowsTest, AWindowPassingTheScreenIsMovedOntoItThenCut) {
    WindowRecord tool, graphic;
    tool.top = 40;
    tool.left = 20;
    tool.content = Rect{0, 0, 55, 640};
    const FrameMargins frame{20, 1, 5, 1};
    struct Case {
        const char *what;
        i16 top, left; // the graphic window's stored place
        u16 width, height;
        bool linked;
        Rect content;
        i16 toTop, toLeft;
    } cases[] = {
        {"fits where it stands: kept", 300, 400, 800, 700, false, Rect{0, 0, 700, 800}, 300, 400},
        {"wide from its own place: moved left, whole", 300, 400, 1000, 600, false,
         Rect{0, 0, 600, 1000}, 300, 279},
        {"tall from its own place: moved up, whole", 300, 400, 600, 900, false,
         Rect{0, 0, 900, 600}, 119, 400},
        {"larger than the screen: moved to its corner, then cut", 300, 400, 2000, 2000, false,
         Rect{0, 0, 979, 1278}, 40, 1},
        {"above the highest place already: never moved down", 29, 0, 1280, 995, false,
         Rect{0, 0, 990, 1279}, 29, 0},
        {"the screen's size, linked: moved left with the tool window, cut below it", 0, 0, 1280,
         1024, true, Rect{0, 0, 904, 1278}, 115, 1},
        {"tall and narrow, linked: cut below the tool window", 0, 0, 800, 1024, true,
         Rect{0, 0, 904, 800}, 115, 20},
    };
    for (const Case &c : cases) {
        graphic.top = c.top;
        graphic.left = c.left;
        const GraphicWindowGeometry g = ComputeGraphicWindowGeometry(
            c.width, c.height, c.linked, tool, graphic, 1280, 1024, frame);
        EXPECT_EQ(g.content, c.content)
            << c.what << ": " << g.content.right << " x " << g.content.bottom;
        EXPECT_EQ(g.top, c.toTop) << c.what;
        EXPECT_EQ(g.left, c.toLeft) << c.what;
        EXPECT_LE(g.left + g.content.right + frame.right, 1280) << c.what;
        EXPECT_LE(g.top + g.content.bottom + frame.bottom, 1024) << c.what;
        EXPECT_GE(g.left, 0) << c.what;
    }
}

TEST_F(WindowsTest, TitleDropsA3Or4LetterExtension) {
    struct Case {
        const char *name;
        const char *title;
    } cases[] = {
        {"1crn.pdb", "1crn  (600 x 400 )"},
        {"abcd.ent1", "abcd  (600 x 400 )"},
        {"x.pdb", "x.pdb  (600 x 400 )"},
        {"model", "model  (600 x 400 )"},
        {"", "  (600 x 400 )"},
    };
    for (const Case &c : cases) {
        char out[256];
        MakeGraphicWindowTitle(c.name, 600, 400, out, sizeof out);
        EXPECT_STREQ(out, c.title) << c.name;
    }
}

TEST_F(WindowsTest, TheTitleOfTheOpenGraphicWindow) {
    gLinkToolAndGraphicWind = 0;
    RenderW = 600;
    RenderH = 400;
    std::strcpy(GraphicWind.name, "1crn.pdb");
    CreateModelGraficsWindow(600, 400);
    ASSERT_NE(GraphicWind.window, nullptr);
    EXPECT_EQ(GetWTitle(GraphicWind.window), "1crn  (600 x 400 )");
    KillGraphicWindow();
    EXPECT_EQ(GraphicWind.window, nullptr);
}

TEST_F(WindowsTest, SourceRectangleFollowsTheScrollBars) {
    const Rect content{0, 0, 300, 400};
    EXPECT_EQ(SourceRectFor(content, -1, -1, 800, 600), (Rect{0, 0, 600, 800}));
    EXPECT_EQ(SourceRectFor(content, 50, -1, 800, 600), (Rect{0, 200, 600, 600}));
    EXPECT_EQ(SourceRectFor(content, -1, 100, 800, 600), (Rect{300, 0, 600, 800}));
    EXPECT_EQ(SourceRectFor(content, 33, 33, 800, 600), (Rect{99, 132, 399, 532}));
}

TEST_F(WindowsTest, KillWindowClosesOnceAndLeavesAClosedRecordAlone) {
    WindowRecord closed;
    closed.top = 7;
    EXPECT_EQ(KillWindow(&closed), 0u);
    EXPECT_EQ(closed.top, 7);
    EXPECT_EQ(KillWindow(nullptr), 0u);

    ASSERT_EQ(CreateToolWindow(), 0u);
    ASSERT_NE(ToolWind.window, nullptr);
    EXPECT_EQ(GetWTitle(ToolWind.window), "Ormex");
    EXPECT_EQ(GetWindowContentRect(ToolWind.window),
              (Rect{0, 0, 55, CommunicationStripLayout().windowWidth}));
    WindowRef w = ToolWind.window;
    EXPECT_EQ(CreateToolWindow(), 0u); // already open: the same window
    EXPECT_EQ(ToolWind.window, w);
    KillWindow(&ToolWind);
    EXPECT_EQ(ToolWind.window, nullptr);
    EXPECT_EQ(FrontWindow(), nullptr);
}

TEST_F(WindowsTest, ZoomingTwiceRestoresSizeAndPosition) {
    gLinkToolAndGraphicWind = 1;
    screenWidth = 1024;
    screenHeight = 768;
    RenderW = 500;
    RenderH = 300;
    ToolWind.top = 40;
    ToolWind.left = 8;
    ToolWind.content = Rect{0, 0, 55, 640};
    ZoomGraphicWind();
    EXPECT_EQ(RenderW, 1024);
    EXPECT_EQ(RenderH, 768 - 90);
    EXPECT_EQ(ToolWind.left, 0);
    EXPECT_EQ(ToolWind.top, 18);
    EXPECT_EQ(gBusy & 0x10, 0u);
    ZoomGraphicWind();
    EXPECT_EQ(RenderW, 500);
    EXPECT_EQ(RenderH, 300);
    EXPECT_EQ(ToolWind.left, 8);
    EXPECT_EQ(ToolWind.top, 40);
    // At least as wide as the message strip needs.
    EXPECT_EQ(ToolWind.content.right, CommunicationStripLayout().windowWidth);
    EXPECT_EQ(gGraphicWindowZoomed.zoomed, 0);
}

TEST_F(WindowsTest, RecordsAreFoundByTheirWindows) {
    CreateToolWindow();
    EXPECT_EQ(RecordOfWindow(ToolWind.window), &ToolWind);
    EXPECT_EQ(RecordOfWindow(nullptr), nullptr);
    EXPECT_EQ(LookForTextWind(ToolWind.window), 9999u);
}

} // namespace
} // namespace ormex

namespace ormex {
namespace {

TEST_F(WindowsTest, TheGrowBoxPicture) {
    gLinkToolAndGraphicWind = 0;
    CreateModelGraficsWindow(300, 300);
    ASSERT_NE(GraphicWind.window, nullptr);
    Canvas &c = *GetWindowCanvas(GraphicWind.window);
    DrawSizeBox(20, 30);
    const u32 black = 0x000000, grey = 0xD0D0D0;
    EXPECT_EQ(c.GetPixel(20, 30), black); // top-left border
    EXPECT_EQ(c.GetPixel(34, 30), black); // top border to the right end
    EXPECT_EQ(c.GetPixel(20, 44), black); // left border to the bottom
    EXPECT_EQ(c.GetPixel(34, 44), grey);  // the square's inside
    EXPECT_EQ(c.GetPixel(23, 33), black); // the small framed square
    EXPECT_EQ(c.GetPixel(31, 38), black); // the hook's right side
    EXPECT_EQ(c.GetPixel(27, 41), black); // the hook's bottom
    KillGraphicWindow();
}

// A 3D size larger than the screen (the display preferences, the full-screen stereo
// layout): the window is cut to the screen and the 3D image is its content, so that the
// title, a saved picture and the view all have the size the window really shows; the window
// has no scroll bars.
TEST_F(WindowsTest, AViewLargerThanTheScreenIsCutAndItsImageIsTheWindow) {
    gLinkToolAndGraphicWind = 0;
    screenWidth = 800;
    screenHeight = 600;
    GraphicWind.top = 40;
    GraphicWind.left = 20;
    std::strcpy(GraphicWind.name, "1ubi");
    RenderW = 1200;
    RenderH = 900;
    CreateModelGraficsWindow(1200, 900);
    ASSERT_NE(GraphicWind.window, nullptr);
    EXPECT_EQ(GraphicWind.hScrollBar, nullptr);
    EXPECT_EQ(GraphicWind.vScrollBar, nullptr);
    // Moved to the screen's left edge, cut at its right and bottom edges (below a 20-pixel
    // title bar, the headless frame).
    EXPECT_EQ(GraphicWind.left, 0);
    EXPECT_EQ(GraphicWind.top, 40);
    EXPECT_EQ(GraphicWind.content, (Rect{0, 0, 560, 800}));
    EXPECT_EQ(GetWindowContentRect(GraphicWind.window), GraphicWind.content);
    EXPECT_EQ(RenderW, 800);
    EXPECT_EQ(RenderH, 560);
    EXPECT_EQ(GetWTitle(GraphicWind.window), "1ubi  (800 x 560 )");
    KillGraphicWindow();
}

// The linked tool window moves with a graphic window moved back onto the screen, keeping
// the distance between them.
TEST_F(WindowsTest, TheLinkedToolWindowFollowsAGraphicWindowMovedOntoTheScreen) {
    gLinkToolAndGraphicWind = 1;
    screenWidth = 1280;
    screenHeight = 1024;
    ToolWind.top = 225;
    ToolWind.left = 900; // where a user left the pair, the view partly off the screen
    ASSERT_EQ(CreateToolWindow(), 0u);
    CreateModelGraficsWindow(1000, 600);
    ASSERT_NE(GraphicWind.window, nullptr);
    EXPECT_EQ(GraphicWind.content, (Rect{0, 0, 600, 1000}));
    EXPECT_EQ(GraphicWind.left, 280);
    EXPECT_EQ(GraphicWind.top, 300);
    EXPECT_EQ(ToolWind.left, 280);
    EXPECT_EQ(ToolWind.top, 225);
    EXPECT_EQ(GetWindowBounds(ToolWind.window).left, 280);
    KillGraphicWindow();
    KillWindow(&ToolWind);
}

// The strip's texts show whole in the tool window at the fonts in use: every red pixel the
// prompt and a full answer line make on a canvas of their own is found inside their boxes,
// and the boxes lie inside the window without touching each other.
TEST_F(WindowsTest, TheWidestPromptAndAFullAnswerShowWholeInTheToolWindow) {
    const auto redPixels = [](const Canvas &c, const Rect &r) {
        int n = 0;
        for (i16 v = r.top; v < r.bottom; ++v)
            for (i16 h = r.left; h < r.right; ++h)
                n += c.GetPixel(h, v) == 0xFF0000 ? 1 : 0;
        return n;
    };
    const auto alone = [&](const std::string &text) {
        Canvas c(1000, 20);
        c.TextFont(kSansFont);
        c.TextSize(10);
        c.SetForeColor(RGBColor{0xFFFF, 0, 0});
        c.MoveTo(2, 15);
        c.DrawString(text);
        return redPixels(c, Rect{0, 0, 20, 1000});
    };
    const std::string prompts[] = {"Pick center atom (or hit 'esc')",
                                   "Pick one atom (or hit 'esc')", "Pick 1st atom (or hit 'esc')"};
    std::string answer(63, 'W');
    ASSERT_EQ(CreateToolWindow(), 0u);
    const StripLayout s = CommunicationStripLayout();
    const Rect content = GetWindowContentRect(ToolWind.window);
    EXPECT_LE(s.answerRect.right, content.right);
    EXPECT_LE(s.commRect.right, s.answerRect.left);
    for (const std::string &prompt : prompts) {
        std::snprintf(gCommunicationString, sizeof gCommunicationString, "%s", prompt.c_str());
        std::snprintf(gAnswerString, sizeof gAnswerString, "%s", answer.c_str());
        DisplayCommunication();
        const Canvas &c = *GetWindowCanvas(ToolWind.window);
        EXPECT_EQ(redPixels(c, s.commRect), alone(prompt)) << prompt;
        EXPECT_EQ(redPixels(c, s.answerRect), alone(answer));
    }
    // The arrows of a pending mutation or bond rotation are drawn, and none of their black
    // pixels falls on either box (they once covered the answer's "p: 0.12").
    const auto blackPixels = [](const Canvas &c, const Rect &r) {
        int n = 0;
        for (i16 v = r.top; v < r.bottom; ++v)
            for (i16 h = r.left; h < r.right; ++h)
                n += c.GetPixel(h, v) == 0x000000 ? 1 : 0;
        return n;
    };
    for (int tool : {0, 1}) {
        gMutateInProgress = tool == 0 ? 1 : 0;
        gTorsionInProgress = tool == 1 ? 1 : 0;
        DisplayCommunication();
        const Canvas &c = *GetWindowCanvas(ToolWind.window);
        EXPECT_EQ(redPixels(c, s.answerRect), alone(answer)) << tool;
        EXPECT_EQ(blackPixels(c, s.answerRect), 0) << tool;
        EXPECT_EQ(blackPixels(c, s.commRect), 0) << tool;
        const Rect gap{30, s.commRect.right, 55, s.answerRect.left};
        EXPECT_GE(blackPixels(c, gap), tool == 0 ? 30 : 60) << tool;
    }
    gMutateInProgress = 0;
    gTorsionInProgress = 0;
}

} // namespace
} // namespace ormex
