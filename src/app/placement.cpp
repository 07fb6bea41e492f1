// Where a new window opens among the windows already on the screen.
#include "app/placement.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <optional>

#include "app/window_records.h"
#include "app/windows.h"
#include "core/progress.h"
#include "render/graphic_window.h"

namespace ormex {

namespace {

bool Meets(const Rect &a, const Rect &b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The window's content with its frame: the title bar above, the borders around.
Rect Framed(const Rect &content, const FrameMargins &m) {
    return Rect{static_cast<i16>(content.top - m.top), static_cast<i16>(content.left - m.left),
                static_cast<i16>(content.bottom + m.bottom),
                static_cast<i16>(content.right + m.right)};
}

// The title bar alone, above the window's content.
Rect TitleBarOf(const Rect &content, const FrameMargins &m) {
    Rect bar = Framed(content, m);
    bar.bottom = content.top;
    return bar;
}

// Where a window's content may lie on the screen with its frame (`m` around the content):
// from below the menu bar, or below its title bar, to the screen's edges less its borders.
struct ContentArea {
    i32 top, left, bottom, right;
};
ContentArea ContentAreaOf(const Rect &screen, const FrameMargins &m) {
    return ContentArea{std::max<i32>(screen.top + kFirstContentTop, screen.top + m.top),
                       screen.left + m.left, screen.bottom - m.bottom, screen.right - m.right};
}

// The free place nearest to the wanted one, or none: the window with its frame inside the
// screen, below the menu bar, meeting none of `clear`. Its height is cut only by the
// screen's bottom, never below `lowest`; its width may be cut (down to `narrowest`) to end
// before a rectangle on its right.
std::optional<Rect> FreePlace(const Rect &wanted, i32 narrowest, i32 lowest,
                              const std::vector<Rect> &clear, const Rect &screen,
                              const FrameMargins &m) {
    const auto [screenTop, leftmost, bottommost, rightmost] = ContentAreaOf(screen, m);
    const i32 width = std::min<i32>(wanted.right - wanted.left, rightmost - leftmost);
    const i32 height = wanted.bottom - wanted.top;
    if (width <= 0) return std::nullopt;
    lowest = std::min<i32>(lowest, height);
    narrowest = std::max<i32>(1, std::min<i32>(narrowest, width));

    // Candidate corners: where the window wants to be, and beside, below or above each
    // rectangle to keep clear (its frame one pixel off the rectangle), and against the
    // screen's edges.
    std::vector<i32> lefts = {wanted.left, leftmost, rightmost - width};
    std::vector<i32> tops = {wanted.top, screenTop, bottommost - height};
    for (const Rect &r : clear) {
        lefts.push_back(r.right + m.left + 1);
        lefts.push_back(r.left - m.right - width - 1);
        tops.push_back(r.bottom + m.top + 1);
        tops.push_back(r.top - m.bottom - height - 1);
    }

    std::optional<Rect> best;
    i64 bestCost = std::numeric_limits<i64>::max();
    for (i32 top : tops) {
        top = std::max(top, screenTop);
        const i32 h = std::min<i32>(height, bottommost - top);
        if (h < lowest || h <= 0) continue;
        for (i32 left : lefts) {
            left = std::clamp<i32>(left, leftmost, rightmost - width);
            // Right edges: the whole width, or cut before a rectangle on the right.
            std::vector<i32> rights = {left + width};
            if (narrowest < width)
                for (const Rect &r : clear) {
                    const i32 right = r.left - m.right - 1;
                    if (right - left >= narrowest && right - left < width) rights.push_back(right);
                }
            for (i32 right : rights) {
                const Rect place{static_cast<i16>(top), static_cast<i16>(left),
                                 static_cast<i16>(top + h), static_cast<i16>(right)};
                const Rect frame = Framed(place, m);
                if (std::any_of(clear.begin(), clear.end(),
                                [&](const Rect &r) { return Meets(frame, r); }))
                    continue;
                // Nearest to the wanted corner; a cut counts as a move of its length.
                const i64 cost = std::abs(left - wanted.left) + std::abs(top - wanted.top) +
                                 (height - h) + (width - (right - left));
                if (cost < bestCost) {
                    bestCost = cost;
                    best = place;
                }
            }
        }
    }
    return best;
}

std::vector<Rect> Joined(const std::vector<Rect> &a, const std::vector<Rect> &b) {
    std::vector<Rect> all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

// The program's windows a new window would rather not cover: those with a record of the
// frame (no dialog, note or splash window), less the progress window and the window itself.
bool Covered(WindowRef w, WindowRef self) {
    return w != self && w != ProgressBar.window && RecordOfWindow(w) != nullptr;
}

bool IsTextWindow(WindowRef w) {
    return std::any_of(std::begin(textWind), std::end(textWind),
                       [&](const WindowRecord &r) { return r.window == w; });
}

} // namespace

Point LargestContent(const Rect &screen, const FrameMargins &frame) {
    const ContentArea area = ContentAreaOf(screen, frame);
    return Point{static_cast<i16>(std::max<i32>(1, area.right - area.left)),
                 static_cast<i16>(std::max<i32>(1, area.bottom - area.top))};
}

Point LargestContentOnScreen() {
    return LargestContent(Rect{0, 0, screenHeight, screenWidth}, GetFrameMargins());
}

Rect PlaceNewWindow(const Rect &wanted, i16 minWidth, i16 minHeight,
                    const std::vector<Rect> &keepClear,
                    const std::vector<std::vector<Rect>> &ratherClear, const Rect &screen,
                    const FrameMargins &frame) {
    // A least size the screen has no room for is the screen's: the window is cut to it
    // rather than run off the screen (a size saved on a larger screen, or grown by the user).
    const Point room = LargestContent(screen, frame);
    minHeight = std::min(minHeight, room.v);
    minWidth = std::min(minWidth, room.h);
    // Away from other windows the window keeps the height it would have where it asked to
    // be: a list is not squeezed into a strip to stay off the others. Only when no tier has
    // room for that height may it be cut, to half of it at most, before it goes over
    // other windows (a long help text beside the load log rather than over it).
    const auto [screenTop, leftmost, bottommost, rightmost] = ContentAreaOf(screen, frame);
    const i32 asked =
        std::max<i32>(minHeight, std::min<i32>(wanted.bottom - wanted.top,
                                               bottommost - std::max<i32>(wanted.top, screenTop)));
    for (const i32 lowest : {asked, std::max<i32>(minHeight, asked / 2)})
        for (const std::vector<Rect> &tier : ratherClear)
            if (auto place =
                    FreePlace(wanted, minWidth, lowest, Joined(keepClear, tier), screen, frame))
                return *place;
    if (auto place =
            FreePlace(wanted, wanted.right - wanted.left, minHeight, keepClear, screen, frame))
        return *place;

    // Nowhere free: the wanted place, moved and cut to lie inside the screen with its frame.
    const i32 width = std::min<i32>(wanted.right - wanted.left, rightmost - leftmost);
    const i32 height = wanted.bottom - wanted.top;
    const i32 lowest = std::min<i32>(minHeight, height);
    const i32 left = std::clamp<i32>(wanted.left, leftmost, rightmost - width);
    const i32 top =
        std::clamp<i32>(wanted.top, screenTop, std::max<i32>(screenTop, bottommost - height));
    const i32 h = std::min<i32>(height, std::max<i32>(bottommost - top, lowest));
    return Rect{static_cast<i16>(top), static_cast<i16>(left), static_cast<i16>(top + h),
                static_cast<i16>(left + width)};
}

std::optional<Rect> PlaceWholeWindow(const Rect &wanted, i16 minWidth,
                                     const std::vector<Rect> &keepClear,
                                     const std::vector<std::vector<Rect>> &ratherClear,
                                     const Rect &screen, const FrameMargins &frame) {
    const i32 height = wanted.bottom - wanted.top;
    for (const std::vector<Rect> &tier : ratherClear)
        if (auto place =
                FreePlace(wanted, minWidth, height, Joined(keepClear, tier), screen, frame))
            return place;
    return FreePlace(wanted, minWidth, height, keepClear, screen, frame);
}

namespace {

// The tallest window, from `wanted`'s height down to `lowest`, with a free place clear of
// `clear`, and that place; none when not even `lowest` has one. (A place for a height has
// room for any lower one: the height is found by halving.)
std::optional<Rect> TallestFreePlace(const Rect &wanted, i32 narrowest, i32 lowest,
                                     const std::vector<Rect> &clear, const Rect &screen,
                                     const FrameMargins &frame) {
    const auto at = [&](i32 height) {
        Rect asked = wanted;
        asked.bottom = static_cast<i16>(wanted.top + height);
        return FreePlace(asked, narrowest, height, clear, screen, frame);
    };
    i32 high = wanted.bottom - wanted.top;
    if (auto place = at(high)) return place;
    i32 low = std::min<i32>(std::max<i32>(lowest, 1), high);
    std::optional<Rect> best = at(low);
    if (!best) return std::nullopt;
    while (high - low > 1) {
        const i32 mid = low + (high - low) / 2;
        if (auto place = at(mid)) {
            low = mid;
            best = place;
        } else {
            high = mid;
        }
    }
    return best;
}

i32 HeightOf(const Rect &r) {
    return r.bottom - r.top;
}

} // namespace

std::optional<Rect> PlaceTallestWindow(const Rect &wanted, i16 minWidth, i16 minHeight,
                                       const std::vector<Rect> &keepClear,
                                       const std::vector<std::vector<Rect>> &ratherClear,
                                       const Rect &screen, const FrameMargins &frame) {
    if (auto place = PlaceWholeWindow(wanted, minWidth, keepClear, ratherClear, screen, frame))
        return place;
    // Cut: the tallest place anywhere (clear of the tool window and the title bars) sets the
    // height. A place over fewer windows, in the order of the tiers, is taken when it is at
    // least half as tall (a long help text beside the load log rather than over it).
    const std::optional<Rect> tallest =
        TallestFreePlace(wanted, minWidth, minHeight, keepClear, screen, frame);
    if (!tallest) return std::nullopt;
    const i32 enough = std::max<i32>(minHeight, HeightOf(*tallest) / 2);
    for (const std::vector<Rect> &tier : ratherClear)
        if (auto place =
                TallestFreePlace(wanted, minWidth, enough, Joined(keepClear, tier), screen, frame))
            return place;
    return tallest;
}

Rect PlaceNewWindow(const Rect &wanted, i16 minHeight, const std::vector<Rect> &keepClear,
                    const Rect &screen, const FrameMargins &frame) {
    return PlaceNewWindow(wanted, static_cast<i16>(wanted.right - wanted.left), minHeight,
                          keepClear, {}, screen, frame);
}

std::vector<Rect> WindowAreasToKeepClear(WindowRef self) {
    const FrameMargins frame = GetFrameMargins();
    std::vector<Rect> areas;
    for (WindowRef w = GetNextWindow(nullptr); w; w = GetNextWindow(w)) {
        if (w == self || w == ProgressBar.window) continue;
        const Rect content = GetWindowBounds(w);
        areas.push_back(w == ToolWind.window ? Framed(content, frame) : TitleBarOf(content, frame));
    }
    return areas;
}

std::vector<std::vector<Rect>> WindowAreasToLeaveUncovered(WindowRef self) {
    const FrameMargins frame = GetFrameMargins();
    std::vector<Rect> all, butView, lists;
    for (WindowRef w = GetNextWindow(nullptr); w; w = GetNextWindow(w)) {
        if (!Covered(w, self)) continue;
        const Rect framed = Framed(GetWindowBounds(w), frame);
        all.push_back(framed);
        if (w == GraphicWind.window) continue;
        butView.push_back(framed);
        if (!IsTextWindow(w)) lists.push_back(framed);
    }
    return {all, butView, lists};
}

bool StaysOverMovedView(const Rect &wanted, const std::vector<Rect> &keepClear,
                        const std::vector<Rect> &others, const Rect &view, const Rect &screen,
                        const FrameMargins &frame) {
    const ContentArea area = ContentAreaOf(screen, frame);
    const Rect framed = Framed(wanted, frame);
    const auto meets = [&](const Rect &r) { return Meets(framed, r); };
    return wanted.top >= area.top && wanted.left >= area.left && wanted.bottom <= area.bottom &&
           wanted.right <= area.right && !Meets(TitleBarOf(wanted, frame), view) &&
           std::none_of(keepClear.begin(), keepClear.end(), meets) &&
           std::none_of(others.begin(), others.end(), meets);
}

namespace {

// The screen now, the frame the window manager gives, and what a new window must and should
// rather leave uncovered.
struct Surroundings {
    Rect screen;
    FrameMargins frame;
    std::vector<Rect> keepClear;
    std::vector<std::vector<Rect>> tiers;
};
Surroundings SurroundingsNow() {
    return {Rect{0, 0, screenHeight, screenWidth}, GetFrameMargins(), WindowAreasToKeepClear(),
            WindowAreasToLeaveUncovered()};
}

// The 3D view moved onto the screen when it opened (left partly off it at the last quit) is
// no reason for a side window to leave its own place or size: one whose place is on the
// screen and covers only the view (its title bar too, from the right), its own title bar
// clear of it, opens there.
bool StaysWhereItAsked(const Rect &wanted, const Surroundings &s) {
    if (!GraphicWind.window || !GraphicWindowStandsWhereMovedOntoScreen() || s.tiers.size() < 2)
        return false;
    const Rect view = GetWindowBounds(GraphicWind.window);
    const Rect viewBar = TitleBarOf(view, s.frame);
    std::vector<Rect> clear;
    for (const Rect &r : s.keepClear)
        if (!(r == viewBar)) clear.push_back(r);
    return StaysOverMovedView(wanted, clear, s.tiers[1], Framed(view, s.frame), s.screen, s.frame);
}

i16 WidthDownTo(const Rect &wanted, i16 minWidth) {
    const i16 width = static_cast<i16>(wanted.right - wanted.left);
    return minWidth > 0 ? std::min(minWidth, width) : width;
}

} // namespace

Rect PlaceAmongWindows(const Rect &wanted, i16 minHeight, i16 minWidth) {
    const Surroundings s = SurroundingsNow();
    if (StaysWhereItAsked(wanted, s)) return wanted;
    return PlaceNewWindow(wanted, WidthDownTo(wanted, minWidth), minHeight, s.keepClear, s.tiers,
                          s.screen, s.frame);
}

Rect PlaceTallestAmongWindows(const Rect &wanted, i16 minHeight, i16 minWidth) {
    const Surroundings s = SurroundingsNow();
    if (StaysWhereItAsked(wanted, s)) return wanted;
    const i16 width = WidthDownTo(wanted, minWidth);
    if (auto place =
            PlaceTallestWindow(wanted, width, minHeight, s.keepClear, s.tiers, s.screen, s.frame))
        return *place;
    // Not even its least height has a place: the rules of PlaceAmongWindows, which end with
    // the wanted place moved and cut to lie inside the screen.
    return PlaceNewWindow(wanted, width, minHeight, s.keepClear, s.tiers, s.screen, s.frame);
}

} // namespace ormex
