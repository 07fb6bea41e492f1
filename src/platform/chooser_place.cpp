// Where the toolkit's own windows (file choosers and their questions) open, and what a
// chooser's name field holds once a name is typed into it.
#include <algorithm>
#include <string>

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

std::string ChooserFieldPath(const std::string &folder, const std::string &home,
                             const std::string &typed, int *shift) {
    *shift = 0;
    if (typed.empty() || typed.front() == '/') return typed;
    if (typed.front() == '~') {
        if (home.empty() || (typed.size() > 1 && typed[1] != '/')) return typed;
        *shift = static_cast<int>(home.size()) - 1;
        return home + typed.substr(1);
    }
    if (folder.empty()) return typed;
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    *shift = static_cast<int>(prefix.size());
    return prefix + typed;
}

} // namespace ormex
