// Where new windows open: inside the screen, never over the tool window or another window's
// title bar, as near as they can to where they asked to be.
#include <gtest/gtest.h>

#include <vector>

#include "app/layers_window.h"
#include "app/placement.h"
#include "app/window_records.h"
#include "app/windows.h"
#include "frame_fixture.h"
#include "platform/headless/headless.h"

namespace ormex {
namespace {

bool Meets(const Rect &a, const Rect &b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
Rect Frame(const Rect &content) {
    return Rect{static_cast<i16>(content.top - kTitleBarHeight), content.left, content.bottom,
                content.right};
}
Rect Sized(i16 top, i16 left, i16 height, i16 width) {
    return Rect{top, left, static_cast<i16>(top + height), static_cast<i16>(left + width)};
}

TEST(PlaceNewWindow, FreePlacesAreKeptAndOthersMovedTheShortestWay) {
    const Rect screen{0, 0, 1024, 1280};
    const Rect tool = Frame(Sized(40, 20, 55, 651)); // the tool window with its title bar
    struct Case {
        const char *what;
        Rect wanted;
        i16 minHeight;
        std::vector<Rect> keepClear;
        Rect expected;
    };
    const Case cases[] = {
        {"a free place", Sized(300, 700, 200, 300), 50, {tool}, Sized(300, 700, 200, 300)},
        {"over the tool window: just below it",
         Sized(40, 10, 166, 494),
         50,
         {tool},
         Sized(tool.bottom + kTitleBarHeight + 1, 10, 166, 494)},
        {"past the screen's right edge: moved left",
         Sized(40, 1131, 60, 795),
         60,
         {},
         Sized(40, 1280 - 795, 60, 795)},
        {"taller than the room below: cut to the screen",
         Sized(200, 10, 924, 200),
         100,
         {},
         Sized(200, 10, 824, 200)},
        {"over a title bar: below it",
         Sized(100, 300, 100, 200),
         50,
         {Rect{95, 100, 115, 900}},
         Sized(136, 300, 100, 200)},
        {"above the top: moved down under the menu bar",
         Sized(0, 10, 100, 100),
         50,
         {},
         Sized(kFirstContentTop, 10, 100, 100)},
    };
    for (const Case &c : cases) {
        const Rect got = PlaceNewWindow(c.wanted, c.minHeight, c.keepClear, screen);
        EXPECT_EQ(got, c.expected) << c.what;
        for (const Rect &r : c.keepClear)
            EXPECT_FALSE(Meets(Frame(got), r)) << c.what;
    }
}

TEST(PlaceNewWindow, NowhereFreeGivesTheWantedPlaceInsideTheScreen) {
    const Rect screen{0, 0, 600, 800};
    const std::vector<Rect> everything = {Rect{0, 0, 600, 800}};
    const Rect got = PlaceNewWindow(Sized(500, 700, 300, 400), 100, everything, screen);
    EXPECT_EQ(got, Sized(300, 400, 300, 400));
}

class OpeningWindowsTest : public FrameTest {};

// The layers window (795 pixels wide with its bar) asks for x = 1130 on a 1600-pixel screen:
// it opens whole on the screen.
TEST_F(OpeningWindowsTest, TheLayersWindowOpensInsideTheScreen) {
    screenWidth = 1600;
    screenHeight = 1200;
    InitWindowGeometry();
    CreateLayerWindow();
    ASSERT_NE(LayerWind.window, nullptr);
    const Rect b = GetWindowBounds(LayerWind.window);
    EXPECT_GE(b.left, 0);
    EXPECT_LE(b.right, 1600);
    EXPECT_EQ(b.right - b.left, kLayerWindowWidth + 15);
    EXPECT_EQ(LayerWind.left, b.left); // the record follows, for the preferences
}

} // namespace
} // namespace ormex
