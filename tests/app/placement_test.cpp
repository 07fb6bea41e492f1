// Where new windows open: inside the screen, never over the tool window or another window's
// title bar, as near as they can to where they asked to be.
#include <gtest/gtest.h>

#include <optional>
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
Rect TitleBarOf(const Rect &frame) {
    return Rect{frame.top, frame.left, static_cast<i16>(frame.top + kTitleBarHeight), frame.right};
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

// The tiers: a place over no window at all when the screen has one, else over the 3D view
// only, else over anything but the tool window and the title bars; a window keeps the
// height it asked for, and one that may be narrowed is narrowed to the room it finds.
TEST(PlaceNewWindow, WindowsGoWhereTheyCoverNoOtherWindowWhenThereIsRoom) {
    const Rect screen{0, 0, 1024, 1280};
    const Rect tool = Frame(Sized(40, 20, 55, 640));
    const Rect view = Frame(Sized(115, 20, 824, 995));   // the 3D view
    const Rect panel = Frame(Sized(40, 1045, 924, 185)); // the control panel
    const Rect log = Frame(Sized(116, 10, 500, 424));    // a load log over the view
    const std::vector<Rect> hard = {TitleBarOf(view), TitleBarOf(panel), tool};
    const std::vector<std::vector<Rect>> tiers = {{view, panel, log, tool}, {panel, log, tool}};
    struct Case {
        const char *what;
        Rect wanted;
        i16 minWidth, minHeight;
        Rect expected;
        std::vector<Rect> uncovered;
    };
    const Case cases[] = {
        // The map window's first place covers the control panel's header: the nearest
        // place over no window is below the view and the panel, at the same left.
        {"the map window",
         Sized(60, 860, 37, 400),
         400,
         37,
         Sized(static_cast<i16>(panel.bottom + kTitleBarHeight + 1), 860, 37, 400),
         {view, panel, log, tool}},
        // The alignment window asks for the bottom of the screen across the panel: the
        // room below the view is lower than it, so it stays over the view, cut at the
        // panel's left edge.
        {"the alignment window",
         Sized(924, 4, 100, 1085),
         325,
         27,
         Rect{924, 4, 1024, static_cast<i16>(panel.left - 1)},
         {panel, log, tool}},
        // A window as low as the room below the view goes there, over no window.
        {"a low window",
         Sized(924, 4, 50, 1085),
         325,
         27,
         Rect{static_cast<i16>(view.bottom + kTitleBarHeight + 1), 4,
              static_cast<i16>(view.bottom + kTitleBarHeight + 1 + 50),
              static_cast<i16>(panel.left - 1)},
         {view, panel, log, tool}},
        // A list that asks for a place over the view is not squeezed into the strip below
        // it: it stays over the view, below the view's title bar and clear of the log.
        {"a list",
         Sized(56, 26, 400, 500),
         500,
         50,
         Sized(static_cast<i16>(TitleBarOf(view).bottom + kTitleBarHeight + 1),
               static_cast<i16>(log.right + 1), 400, 500),
         {panel, log, tool}},
        // A window that may not be cut finds no room but over the view: there it keeps
        // clear of the rest, left of the panel and below the log.
        {"a wide window",
         Sized(60, 600, 300, 700),
         700,
         300,
         Sized(static_cast<i16>(log.bottom + kTitleBarHeight + 1),
               static_cast<i16>(panel.left - 700 - 1), 300, 700),
         {panel, log, tool}},
    };
    for (const Case &c : cases) {
        const Rect got = PlaceNewWindow(c.wanted, c.minWidth, c.minHeight, hard, tiers, screen);
        EXPECT_EQ(got, c.expected) << c.what;
        for (const Rect &r : c.uncovered)
            EXPECT_FALSE(Meets(Frame(got), r)) << c.what;
    }
}

// A window that opens whole wherever the screen has a place for it (the text windows, the
// alignment window): where the room below the view is too low for the alignment window's
// lines, it goes over the view's bottom edge at its whole height, rather than into that room
// cut to a line and a half.
TEST(PlaceTallestWindow, AWindowOpensWholeOverTheViewWhereTheRoomBelowItIsTooLow) {
    const Rect screen{0, 0, 1024, 1280};
    const Rect tool = Frame(Sized(40, 20, 55, 640));
    const Rect view = Frame(Sized(115, 20, 824, 995));
    const Rect panel = Frame(Sized(40, 1045, 924, 185));
    const std::vector<Rect> hard = {TitleBarOf(view), TitleBarOf(panel), tool};
    const std::vector<std::vector<Rect>> tiers = {{view, panel, tool}, {panel, tool}};
    const auto placed = PlaceTallestWindow(Sized(924, 4, 100, 1085), 325, 49, hard, tiers, screen);
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(*placed, (Rect{924, 4, 1024, static_cast<i16>(panel.left - 1)}));
    EXPECT_TRUE(Meets(Frame(*placed), view)) << "over the view's bottom edge";
    for (const Rect &r : {panel, tool, TitleBarOf(view)})
        EXPECT_FALSE(Meets(Frame(*placed), r));
}

// Where no place has room for the whole height, the window is cut as little as a place over
// no other window allows when that place is at least half the tallest place there is (over
// other windows, clear of their title bars), else to that tallest place; never to the room
// below where it asked. With no place even for its least height there is none.
TEST(PlaceTallestWindow, AWindowIsCutOnlyAsTheScreenAndTheOtherWindowsMakeIt) {
    const Rect screen{0, 0, 1000, 1000};
    struct Case {
        const char *what;
        i16 otherTop; // another window over the bottom left, 600 pixels wide
        Rect wanted;
        i16 minHeight;
        std::optional<Rect> expected;
    };
    const Case cases[] = {
        {"a free place", 500, Sized(100, 100, 300, 200), 50, Sized(100, 100, 300, 200)},
        {"whole beside the other window", 500, Sized(100, 100, 700, 200), 50,
         Sized(100, 601, 700, 200)},
        // 900 pixels wide, no room beside it: 440 pixels above it, the tallest place (480)
        // below its title bar over it.
        {"cut above the other window", 500, Sized(100, 50, 700, 900), 100, Sized(40, 50, 440, 900)},
        // 160 pixels above it, less than half of the 760 below its title bar.
        {"cut over the other window", 220, Sized(100, 50, 900, 900), 100, Sized(240, 50, 760, 900)},
        {"no place for the least height", 500, Sized(100, 50, 700, 900), 500, std::nullopt},
    };
    for (const Case &c : cases) {
        const Rect other = Frame(Sized(c.otherTop, 0, static_cast<i16>(1000 - c.otherTop), 600));
        const std::optional<Rect> got =
            PlaceTallestWindow(c.wanted, static_cast<i16>(c.wanted.right - c.wanted.left),
                               c.minHeight, {TitleBarOf(other)}, {{other}}, screen);
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// While the 3D view stands where it was moved onto the screen, a side window whose own place
// is on the screen and covers nothing but the view, its title bar clear of the view, stays at
// that place; any other place goes through the rules.
TEST(PlaceNewWindow, ASideWindowStaysAtItsPlaceOverAViewMovedOntoTheScreen) {
    const Rect screen{0, 0, 1200, 1600};
    const FrameMargins frame{20, 1, 5, 1};
    const Rect view{95, 283, 1120, 1600}; // the view's frame, moved onto the screen
    const Rect tool{19, 283, 96, 925};
    const Rect log{19, 9, 300, 200};
    struct Case {
        const char *what;
        Rect wanted;
        bool stays;
    };
    const Case cases[] = {
        {"the control panel at the top right", Sized(40, 1365, 1100, 200), true},
        {"a window with its title bar in the view", Sized(500, 1000, 200, 300), false},
        {"a window over the tool window", Sized(40, 700, 200, 300), false},
        {"a window over another window", Sized(40, 100, 200, 300), false},
        {"a window past the screen's right edge", Sized(40, 1500, 200, 300), false},
        {"a window past the screen's bottom", Sized(40, 1365, 1160, 200), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StaysOverMovedView(c.wanted, {tool}, {log}, view, screen, frame), c.stays)
            << c.what;
}

// With every place taken, the old rule holds: clear of the tool window and the title bars.
TEST(PlaceNewWindow, WithoutRoomOnlyTheToolWindowAndTitleBarsAreKeptClear) {
    const Rect screen{0, 0, 600, 800};
    const Rect tool = Frame(Sized(40, 0, 55, 800));
    const Rect big = Frame(Sized(115, 0, 485, 800));
    const Rect got = PlaceNewWindow(Sized(200, 100, 100, 200), 200, 100, {tool, TitleBarOf(big)},
                                    {{tool, big}, {tool, big}}, screen);
    EXPECT_EQ(got, Sized(200, 100, 100, 200));
}

// A 1280 x 1024 screen with a window manager's frame of 20 pixels above, 1 on the sides and
// 5 below (a resize handle), as openbox gives.
const Rect kScreen{0, 0, 1024, 1280};
constexpr FrameMargins kFrame{20, 1, 5, 1};
Rect Framed(const Rect &c) {
    return Rect{static_cast<i16>(c.top - 20), static_cast<i16>(c.left - 1),
                static_cast<i16>(c.bottom + 5), static_cast<i16>(c.right + 1)};
}
bool OnTheScreen(const Rect &frame) {
    return frame.left >= 0 && frame.top >= 0 && frame.right <= 1280 && frame.bottom <= 1024;
}
struct FramedCase {
    const char *what;
    Rect wanted;
    std::vector<Rect> keepClear;
    Rect expected;
};

// The frame, not only the content, lies on the screen and off what is kept clear.
TEST(PlaceNewWindow, TheWholeFrameLiesOnTheScreen) {
    const Rect panel = Framed(Sized(40, 1045, 924, 200));
    const FramedCase cases[] = {
        {"at the bottom right corner: left by the border, cut above the bottom border",
         Sized(900, 1000, 200, 280),
         {},
         Rect{900, 1280 - 1 - 280, 1024 - 5, 1280 - 1}},
        {"taller than the screen: cut above the bottom border",
         Sized(136, 10, 1000, 494),
         {},
         Sized(136, 10, 1024 - 5 - 136, 494)},
        {"at the screen's left edge: in by the border",
         Sized(300, 0, 100, 100),
         {},
         Sized(300, 1, 100, 100)},
        {"over the panel: left of its frame",
         Sized(300, 1000, 100, 200),
         {panel},
         Sized(300, static_cast<i16>(panel.left - 1 - 200 - 1), 100, 200)},
    };
    for (const FramedCase &c : cases) {
        const Rect got = PlaceNewWindow(c.wanted, 50, c.keepClear, kScreen, kFrame);
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_TRUE(OnTheScreen(Framed(got))) << c.what;
        for (const Rect &r : c.keepClear)
            EXPECT_FALSE(Meets(Framed(got), r)) << c.what;
    }
}

// A least height the screen has no room for (a window moved but never cut, whose size was
// saved on a larger screen or grown by the user) is cut to the screen: the window never
// runs past its bottom, whether a place is free, only one beside the tool window, or none.
TEST(PlaceNewWindow, ALeastHeightTallerThanTheScreenIsCutToIt) {
    // Below the menu bar (content from 40) to above the bottom border: 979 pixels.
    ASSERT_EQ(LargestContent(kScreen, kFrame), (Point{1278, 979}));
    const Rect tool = Framed(Sized(40, 20, 55, 640));
    const FramedCase cases[] = {
        {"nowhere free: at the screen's top, cut above its bottom",
         Sized(20, 32, 990, 990),
         {kScreen},
         Sized(40, 32, 979, 990)},
        {"free beside the tool window only: there, cut to the screen",
         Sized(20, 32, 990, 500),
         {tool},
         Sized(40, static_cast<i16>(tool.right + 1 + 1), 979, 500)},
        {"the whole screen free: where it asked, cut to the screen",
         Sized(300, 32, 1000, 700),
         {},
         Sized(40, 32, 979, 700)},
    };
    for (const FramedCase &c : cases)
        for (const bool tiers : {false, true}) {
            const i16 least = static_cast<i16>(c.wanted.bottom - c.wanted.top);
            const Rect got =
                tiers ? PlaceNewWindow(c.wanted, static_cast<i16>(c.wanted.right - c.wanted.left),
                                       least, c.keepClear, {c.keepClear}, kScreen, kFrame)
                      : PlaceNewWindow(c.wanted, least, c.keepClear, kScreen, kFrame);
            EXPECT_EQ(got, c.expected) << c.what << (tiers ? " (with tiers)" : "");
            EXPECT_TRUE(OnTheScreen(Framed(got))) << c.what;
        }
}

// A long text with no room for its height beside the others is cut, to half of it at most,
// to open beside the load log rather than over it; with room for its whole height nowhere
// and not even for half, it goes over the other windows as before.
TEST(PlaceNewWindow, ATallWindowIsCutRatherThanCoverAnother) {
    const Rect screen{0, 0, 1200, 1600};
    const Rect tool = Frame(Sized(40, 20, 55, 651));
    const Rect view = Frame(Sized(115, 20, 1000, 1315));
    const Rect panel = Frame(Sized(40, 1365, 1100, 200));
    const Rect log = Frame(Sized(136, 10, 1064, 494));
    const std::vector<Rect> hard = {tool, TitleBarOf(view), TitleBarOf(panel), TitleBarOf(log)};
    const std::vector<std::vector<Rect>> tiers = {{view, panel, log, tool}, {panel, log, tool}};
    const Rect help = PlaceNewWindow(Sized(56, 26, 1100, 564), 564, 50, hard, tiers, screen);
    EXPECT_FALSE(Meets(Frame(help), log));
    EXPECT_FALSE(Meets(Frame(help), panel));
    EXPECT_GE(help.bottom - help.top, 550) << "at least half the height it asked for";
    EXPECT_LE(help.bottom, 1200);
    // Half the height finds no room either: over the log, clear of its title bar.
    const Rect wide = PlaceNewWindow(Sized(56, 26, 1100, 900), 900, 50, hard, tiers, screen);
    EXPECT_TRUE(Meets(Frame(wide), log));
    for (const Rect &r : hard)
        EXPECT_FALSE(Meets(Frame(wide), r));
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
