// Where a new window opens among the windows already on the screen.
#include "app/placement.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "app/window_records.h"
#include "core/progress.h"

namespace ormex {

namespace {

bool Meets(const Rect &a, const Rect &b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The window's content with its title bar.
Rect WithTitleBar(const Rect &content) {
    return Rect{static_cast<i16>(content.top - kTitleBarHeight), content.left, content.bottom,
                content.right};
}

// The title bar alone, above the window's content.
Rect TitleBarOf(const Rect &content) {
    Rect bar = WithTitleBar(content);
    bar.bottom = content.top;
    return bar;
}

} // namespace

Rect PlaceNewWindow(const Rect &wanted, i16 minHeight, const std::vector<Rect> &keepClear,
                    const Rect &screen) {
    const i32 screenTop = std::max<i32>(screen.top + kFirstContentTop, screen.top);
    const i32 width = std::min<i32>(wanted.right - wanted.left, screen.right - screen.left);
    const i32 height = wanted.bottom - wanted.top;
    const i32 lowest = std::min<i32>(minHeight, height);

    // Candidate corners: where the window wants to be, and beside, below or above each
    // rectangle to keep clear, and against the screen's edges.
    std::vector<i32> lefts = {wanted.left, screen.left, screen.right - width};
    std::vector<i32> tops = {wanted.top, screenTop};
    for (const Rect &r : keepClear) {
        lefts.push_back(r.right + 1);
        lefts.push_back(r.left - width - 1);
        tops.push_back(r.bottom + kTitleBarHeight + 1);
        tops.push_back(r.top - height - 1);
    }

    Rect best{};
    i64 bestCost = std::numeric_limits<i64>::max();
    for (i32 top : tops) {
        top = std::max(top, screenTop);
        const i32 h = std::min<i32>(height, screen.bottom - top);
        if (h < lowest || h <= 0) continue;
        for (i32 left : lefts) {
            left = std::clamp<i32>(left, screen.left, screen.right - width);
            const Rect place{static_cast<i16>(top), static_cast<i16>(left),
                             static_cast<i16>(top + h), static_cast<i16>(left + width)};
            const Rect frame = WithTitleBar(place);
            if (std::any_of(keepClear.begin(), keepClear.end(),
                            [&](const Rect &r) { return Meets(frame, r); }))
                continue;
            // Nearest to the wanted corner; a cut height counts as a move of that length.
            const i64 cost =
                std::abs(left - wanted.left) + std::abs(top - wanted.top) + (height - h);
            if (cost < bestCost) {
                bestCost = cost;
                best = place;
            }
        }
    }
    if (bestCost != std::numeric_limits<i64>::max()) return best;

    // Nowhere free: the wanted place, moved and cut to lie inside the screen.
    const i32 left = std::clamp<i32>(wanted.left, screen.left, screen.right - width);
    const i32 top =
        std::clamp<i32>(wanted.top, screenTop, std::max<i32>(screenTop, screen.bottom - height));
    const i32 h = std::min<i32>(height, std::max<i32>(screen.bottom - top, lowest));
    return Rect{static_cast<i16>(top), static_cast<i16>(left), static_cast<i16>(top + h),
                static_cast<i16>(left + width)};
}

std::vector<Rect> WindowAreasToKeepClear(WindowRef self) {
    std::vector<Rect> areas;
    for (WindowRef w = GetNextWindow(nullptr); w; w = GetNextWindow(w)) {
        if (w == self || w == ProgressBar.window) continue;
        const Rect content = GetWindowBounds(w);
        areas.push_back(w == ToolWind.window ? WithTitleBar(content) : TitleBarOf(content));
    }
    return areas;
}

Rect PlaceAmongWindows(const Rect &wanted, i16 minHeight) {
    return PlaceNewWindow(wanted, minHeight, WindowAreasToKeepClear(),
                          Rect{0, 0, screenHeight, screenWidth});
}

} // namespace ormex
