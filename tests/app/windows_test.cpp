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

TEST_F(WindowsTest, SmallRequestsGetTheMinimumSizeWithoutScrollBars) {
    WindowRecord tool, graphic;
    graphic.top = 120;
    graphic.left = 30;
    const GraphicWindowGeometry g =
        ComputeGraphicWindowGeometry(150, 150, false, tool, graphic, 1024, 768);
    EXPECT_EQ(g.content, (Rect{0, 0, 200, 200}));
    EXPECT_FALSE(g.hScroll);
    EXPECT_FALSE(g.vScroll);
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
    // Ending at the screen's bottom from 115 (768 - 90 would run 25 pixels past it).
    EXPECT_EQ(g.content, (Rect{0, 0, 653, 1000}));
    EXPECT_EQ(g.top, 115);
    EXPECT_EQ(g.left, 8);
    EXPECT_TRUE(g.vScroll);
    EXPECT_FALSE(g.hScroll);
    const GraphicWindowGeometry wide =
        ComputeGraphicWindowGeometry(1500, 300, false, tool, graphic, 1024, 768);
    EXPECT_EQ(wide.content.right, 1024);
    EXPECT_TRUE(wide.hScroll);
    EXPECT_FALSE(wide.vScroll);
}

// A 3D size saved on a larger screen (the preferences cap it at this screen's size): the
// window with its scroll bars and the window manager's frame ends on the screen, from the
// place under the tool window or its own; a bar across takes its 15 pixels from the room.
TEST_F(WindowsTest, ASizeTooLargeForTheScreenIsCutWithItsFrameAndBars) {
    WindowRecord tool, graphic;
    tool.top = 40;
    tool.left = 20;
    tool.content = Rect{0, 0, 55, 640};
    graphic.top = 300;
    graphic.left = 400;
    const FrameMargins frame{20, 1, 5, 1};
    struct Case {
        const char *what;
        u16 width, height;
        bool linked;
        Rect content;
        bool hScroll, vScroll;
    } cases[] = {
        {"the screen's size, linked: both bars", 1280, 1024, true, Rect{0, 0, 889, 1244}, true,
         true},
        {"tall, linked: the vertical bar leaves no room for the width, both bars", 1250, 1024, true,
         Rect{0, 0, 889, 1244}, true, true},
        {"tall and narrow, linked: the vertical bar alone", 800, 1024, true, Rect{0, 0, 904, 800},
         false, true},
        {"fits where it stands: kept", 800, 700, false, Rect{0, 0, 700, 800}, false, false},
        {"wide from its own place: cut at the right edge", 1000, 600, false, Rect{0, 0, 600, 879},
         true, false},
    };
    for (const Case &c : cases) {
        const GraphicWindowGeometry g = ComputeGraphicWindowGeometry(
            c.width, c.height, c.linked, tool, graphic, 1280, 1024, frame);
        EXPECT_EQ(g.content, c.content)
            << c.what << ": " << g.content.right << " x " << g.content.bottom;
        EXPECT_EQ(g.hScroll, c.hScroll) << c.what;
        EXPECT_EQ(g.vScroll, c.vScroll) << c.what;
        const i32 right = g.left + g.content.right + (g.vScroll ? 15 : 0) + frame.right;
        const i32 bottom = g.top + g.content.bottom + (g.hScroll ? 15 : 0) + frame.bottom;
        EXPECT_LE(right, 1280) << c.what;
        EXPECT_LE(bottom, 1024) << c.what;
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

TEST_F(WindowsTest, AViewLargerThanTheScreenIsShownThroughItsScrollBars) {
    gLinkToolAndGraphicWind = 0;
    screenWidth = 800;
    screenHeight = 600;
    GraphicWind.top = 40;
    RenderW = 1200;
    RenderH = 900;
    CreateModelGraficsWindow(1200, 900);
    ASSERT_NE(GraphicWind.window, nullptr);
    ASSERT_NE(GraphicWind.hScrollBar, nullptr);
    ASSERT_NE(GraphicWind.vScrollBar, nullptr);
    // From (20, 40) with its 15-pixel bars, the window ends at the screen's right and bottom
    // edges.
    EXPECT_EQ(GraphicWind.left, 20);
    EXPECT_EQ(GraphicWind.content, (Rect{0, 0, 545, 765}));
    SetControlValue(GraphicWind.hScrollBar, 50);
    SetControlValue(GraphicWind.vScrollBar, 100);
    Rect src;
    CalculateSourceRect(&GraphicWind, RenderW, RenderH, &src);
    EXPECT_EQ(src, (Rect{355, 217, 900, 982}));
    KillGraphicWindow();
    EXPECT_EQ(GraphicWind.hScrollBar, nullptr);
    EXPECT_EQ(GraphicWind.vScrollBar, nullptr);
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
