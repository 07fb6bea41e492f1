// The first geometry of the window records.
#include <gtest/gtest.h>

#include "app/window_records.h"
#include "core/reset.h"

namespace ormex {
namespace {

TEST(WindowGeometry, FirstGeometryFollowsTheScreen) {
    struct Case {
        i16 w, h;
        i16 renderW, renderH, controlLeft, alignWidth, ramaStereo;
    };
    // The expected image is the screen less 285 across and 200 down, as in 1024 - 285 = 739. The
    // 480 wide row covers the lower bound: 480 - 285 is 195, yet 200 is expected.
    const Case cases[] = {{1024, 768, 739, 568, 789, 810, 300},
                          {480, 600, 200, 400, 245, 270, 250},
                          {1920, 1080, 1635, 880, 1685, 1710, 300}};
    for (const Case &c : cases) {
        // The checks below don't stop the loop, so the width tells which row a failure belongs to.
        SCOPED_TRACE(c.w);
        // The screen size is the input of the geometry, so both globals must be set before the
        // call.
        screenWidth = c.w;
        screenHeight = c.h;
        InitWindowGeometry();
        EXPECT_EQ(RenderW, c.renderW);
        EXPECT_EQ(RenderH, c.renderH);
        EXPECT_EQ(GraphicWind.content.right, c.renderW);
        EXPECT_EQ(GraphicWind.top, 115);
        EXPECT_EQ(GraphicWind.stereoTop, 32);
        EXPECT_EQ(ControlWind.left, c.controlLeft);
        EXPECT_EQ(ControlWind.content.bottom, c.h - 100);
        EXPECT_EQ(ControlWind.stereoRect.bottom, c.h / 2 - 50);
        EXPECT_EQ(AlignWind.top, c.h - 100);
        // Not a plain difference: 1024 and 1920 leave margins of 214 and 210, which fits a width
        // cut down to a multiple of ten.
        EXPECT_EQ(AlignWind.content.right, c.alignWidth);
        EXPECT_EQ(AlignWind.content.bottom, 0);
        // The values fit half the height less 50, capped at 300: 600 gives 250, while 768 would
        // give 334.
        EXPECT_EQ(rachaWind.stereoRect.right, c.ramaStereo);
        EXPECT_EQ(textWind[3].top, 40 + 48);
        EXPECT_EQ(textWind[3].left, 10 + 48);
        EXPECT_EQ(ToolWind.content.right, 640);
        EXPECT_EQ(CavityWind.left, c.w - 380);
        EXPECT_EQ(CavityWind.stereoTop, 60);
    }
}

} // namespace
} // namespace ormex
