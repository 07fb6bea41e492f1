// Where the toolkit's own windows (file choosers and their questions) open.
#include <algorithm>

#include "platform/backend.h"

namespace ormex {

namespace {
// Room left above a chooser for the title bar a window manager gives it.
constexpr i32 kTitleRoom = 24;
} // namespace

Point ChooserPlace(i16 width, i16 height, const std::vector<PlatformWindow *> &windows,
                   const Rect &screen, i16 barBottom) {
    Rect over{static_cast<i16>(std::max<i32>(screen.top, barBottom)), screen.left, screen.bottom,
              screen.right};
    i64 largest = 0;
    for (const PlatformWindow *w : windows) {
        if (!w->visible || w->dialog) continue;
        const Rect &b = w->spec.bounds;
        const i64 area = static_cast<i64>(b.right - b.left) * (b.bottom - b.top);
        if (area > largest) {
            largest = area;
            over = b;
        }
    }
    const i32 cx = (over.left + over.right) / 2, cy = (over.top + over.bottom) / 2;
    const i32 top = std::max<i32>(screen.top, barBottom) + kTitleRoom;
    i32 x = cx - width / 2, y = cy - height / 2;
    x = std::max<i32>(screen.left, std::min<i32>(x, screen.right - width));
    y = std::max<i32>(top, std::min<i32>(y, screen.bottom - height));
    return Point{static_cast<i16>(x), static_cast<i16>(y)};
}

} // namespace ormex
