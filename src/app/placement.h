// Where a new window opens: inside the screen with the frame the window manager gives it,
// never over the tool window (its palette and message strip) nor over the title bar of
// another window, and where the screen has room over no other window of the program, as
// near as possible to where it asked to be.
#pragma once
#include <optional>
#include <vector>

#include "platform/platform.h"

namespace ormex {

// The height a window manager's title bar is taken to have above a window's content when the
// platform knows no better (FrameMargins' default).
constexpr i16 kTitleBarHeight = 20;
// The highest a new window's content may begin: below the menu bar with room for its title.
constexpr i16 kFirstContentTop = 40;

// The largest content a window can have on `screen` with its frame (`frame` around the
// content) below the menu bar: h its width, v its height.
Point LargestContent(const Rect &screen, const FrameMargins &frame = {});
// The same on the screen now (screenWidth x screenHeight, the platform's frame margins).
Point LargestContentOnScreen();

// The content rectangle (global) of a new window that wants `wanted`: the position nearest
// to the wanted one (the wanted one when it is free) where the window with its frame
// (`frame` around the content) lies inside `screen` and meets none of the rectangles of
// `keepClear`. Its height may be cut to fit the screen, never below `minHeight` (nor above
// the screen's room: a least height taller than LargestContent is cut to it); its width to
// the screen's. When no place is free, the wanted rectangle moved and cut to lie inside the
// screen.
Rect PlaceNewWindow(const Rect &wanted, i16 minHeight, const std::vector<Rect> &keepClear,
                    const Rect &screen, const FrameMargins &frame = {});

// The same with rectangles the window should rather leave uncovered, in tiers: the first
// tier with a free place (one that meets neither `keepClear` nor the tier's rectangles)
// gives the place, else the next, else `keepClear` alone. In a tier the window keeps the
// height it would have at the wanted place (at least `minHeight`); only when no tier has
// room for that height, the tiers are tried again with the height cut to half of it (not
// below `minHeight`). Its width may be cut, down to `minWidth`, to end before a rectangle
// on its right; a cut counts as a move of its length.
Rect PlaceNewWindow(const Rect &wanted, i16 minWidth, i16 minHeight,
                    const std::vector<Rect> &keepClear,
                    const std::vector<std::vector<Rect>> &ratherClear, const Rect &screen,
                    const FrameMargins &frame = {});

// The place nearest to the wanted one where the window has its whole height (`wanted`'s; its
// width may be cut down to `minWidth` to end before a rectangle on its right): in the first
// tier of `ratherClear` with room for it, else clear of `keepClear` alone; none when no place
// on the screen has room for that height.
std::optional<Rect> PlaceWholeWindow(const Rect &wanted, i16 minWidth,
                                     const std::vector<Rect> &keepClear,
                                     const std::vector<std::vector<Rect>> &ratherClear,
                                     const Rect &screen, const FrameMargins &frame = {});

// The place of a window that opens whole wherever the screen has a place for it (that of
// PlaceWholeWindow) and is cut only where none has room: then the tallest place clear of
// `keepClear` sets its height, and a place over fewer windows (in the order of the tiers)
// is taken when it is at least half as tall; none when not even `minHeight` has a place.
std::optional<Rect> PlaceTallestWindow(const Rect &wanted, i16 minWidth, i16 minHeight,
                                       const std::vector<Rect> &keepClear,
                                       const std::vector<std::vector<Rect>> &ratherClear,
                                       const Rect &screen, const FrameMargins &frame = {});

// Whether a window that wants `wanted` (content) opens there over a 3D view that was moved
// onto the screen: the place lies on the screen with its frame, its title bar meets the view
// (`view`, with its frame) nowhere, and the window meets none of `keepClear` nor of `others`
// (the other windows, the view left out).
bool StaysOverMovedView(const Rect &wanted, const std::vector<Rect> &keepClear,
                        const std::vector<Rect> &others, const Rect &view, const Rect &screen,
                        const FrameMargins &frame = {});

// The rectangles a new window must leave uncovered on the screen now: the tool window with
// its frame and the title bars of the other visible windows (the progress window, which
// has none, and `self` left out), with the platform's frame margins.
std::vector<Rect> WindowAreasToKeepClear(WindowRef self = nullptr);

// The tiers a new window should rather leave uncovered: every other window of the program
// with its frame; then the same less the 3D view (which fills most of a screen, so the
// side windows go over it rather than over each other); then the same less the text windows
// too (a load log or a help text is covered sooner than the control panel and the other
// list windows, whose first rows are where the work is). Dialogs, the progress window and
// `self` are left out.
std::vector<std::vector<Rect>> WindowAreasToLeaveUncovered(WindowRef self = nullptr);

// Where every window of the program opens (the text windows and load logs, the control
// panel, the layers window, the plots, the alignment, map and cavity windows): the place
// of PlaceNewWindow among the windows on the screen (screenWidth x screenHeight) with the
// platform's frame margins (GetFrameMargins), the tiers of WindowAreasToLeaveUncovered
// included. The width is cut only down to
// `minWidth` (0: the width asked for is kept). While the
// 3D view stands where it was moved onto the screen when it opened, a window whose own place
// is on the screen and covers nothing but the view (its title bar clear of it) opens there:
// the side windows keep their places and sizes when the view's place was mended.
Rect PlaceAmongWindows(const Rect &wanted, i16 minHeight, i16 minWidth = 0);
// The same for a window that opens at its whole height wherever the screen has a place for it
// and is cut only where none has room, as little as the screen and the other windows make it
// (PlaceTallestWindow among the windows on the screen, the view moved onto the screen as
// above; the text windows and the alignment window). When not even `minHeight` has a place,
// the place of PlaceAmongWindows.
Rect PlaceTallestAmongWindows(const Rect &wanted, i16 minHeight, i16 minWidth = 0);

} // namespace ormex
