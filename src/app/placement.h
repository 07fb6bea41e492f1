// Where a new window opens: inside the screen, never over the tool window (its palette and
// message strip) nor over the title bar of another window, as near as possible to where it
// asked to be.
#pragma once
#include <vector>

#include "platform/platform.h"

namespace ormex {

// The height the window manager's title bar takes above a window's content.
constexpr i16 kTitleBarHeight = 20;
// The highest a new window's content may begin: below the menu bar with room for its title.
constexpr i16 kFirstContentTop = 40;

// The content rectangle (global) of a new window that wants `wanted`: the position nearest
// to the wanted one (the wanted one when it is free) where the window with its title bar
// lies inside `screen` and meets none of the rectangles of `keepClear`. Its height may be
// cut to fit the screen, never below `minHeight`; its width to the screen's. When no place
// is free, the wanted rectangle moved inside the screen.
Rect PlaceNewWindow(const Rect &wanted, i16 minHeight, const std::vector<Rect> &keepClear,
                    const Rect &screen);

// The rectangles a new window must leave uncovered on the screen now: the tool window with
// its title bar and the title bars of the other visible windows (the progress window, which
// has none, and `self` left out).
std::vector<Rect> WindowAreasToKeepClear(WindowRef self = nullptr);

// PlaceNewWindow among the windows on the screen (screenWidth x screenHeight).
Rect PlaceAmongWindows(const Rect &wanted, i16 minHeight);

} // namespace ormex
