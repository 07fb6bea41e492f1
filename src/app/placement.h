// Where a new window opens: inside the screen, never over the tool window (its palette and
// message strip) nor over the title bar of another window, and where the screen has room
// over no other window of the program, as near as possible to where it asked to be.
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

// The same with rectangles the window should rather leave uncovered, in tiers: the first
// tier with a free place (one that meets neither `keepClear` nor the tier's rectangles)
// gives the place, else the next, else `keepClear` alone. In a tier the window keeps the
// height it would have at the wanted place (at least `minHeight`); its width may be cut,
// down to `minWidth`, to end before a rectangle on its right; a cut counts as a move of
// its length.
Rect PlaceNewWindow(const Rect &wanted, i16 minWidth, i16 minHeight,
                    const std::vector<Rect> &keepClear,
                    const std::vector<std::vector<Rect>> &ratherClear, const Rect &screen);

// The rectangles a new window must leave uncovered on the screen now: the tool window with
// its title bar and the title bars of the other visible windows (the progress window, which
// has none, and `self` left out).
std::vector<Rect> WindowAreasToKeepClear(WindowRef self = nullptr);

// The tiers a new window should rather leave uncovered: every other window of the program
// with its title bar, then the same less the 3D view (which fills most of a screen, so the
// side windows go over it rather than over each other). Dialogs, the progress window and
// `self` are left out.
std::vector<std::vector<Rect>> WindowAreasToLeaveUncovered(WindowRef self = nullptr);

// Where every window of the program opens (the text windows and load logs, the control
// panel, the layers window, the plots, the alignment, map and cavity windows): the place
// of PlaceNewWindow among the windows on the screen (screenWidth x screenHeight), the
// tiers of WindowAreasToLeaveUncovered included. The width is cut only down to
// `minWidth` (0: the width asked for is kept).
Rect PlaceAmongWindows(const Rect &wanted, i16 minHeight, i16 minWidth = 0);

} // namespace ormex
