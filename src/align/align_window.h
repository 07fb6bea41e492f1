// What the alignment engines and the frame ask of the alignment window. The window itself
// is drawn by the user interface above the frame, which installs its routines here at
// start-up; until then (and in the tests of the engines, which link no window) each does
// the least: nothing is drawn, and the window counts as closed.
#pragma once
#include "platform/platform.h"

namespace ormex {

// Draws the alignment window's columns from..to (0, visibleColumns: the whole window).
void DrawAlignedSeq(i32 from, i32 to);
// A click in the alignment window (window coordinates).
void TrackAlignWindClick(i32 h, u16 v, u8 shift, u8 control, u8 option);
// Scrolls the alignment window so that the layer's line is visible.
void AutoScrollVerticalAlign(i16 layer);
// Closes the alignment window when it is open and creates it again.
void RecreateAlignWind();
// Renews the alignment window's horizontal scroll range after the columns changed.
void updateAlignScrollbar();
// Makes the window again for the layers there are: its lines, its height (that of a window
// made now for them; its place and width kept), its scroll bars and their ranges.
void ResizeAlignWindow();
// The one place where the open window follows the layers, whichever road added, removed or
// reordered them (the keys, the menus, scripts, loads, symmetry copies): when the lines the
// layers give are not the lines it shows, ResizeAlignWindow. The idle pass calls it before
// it draws, and the window before it answers the pointer.
void AlignWindowFollowLayers();
// The user or the window manager gave the open window a new size (its whole window, scroll
// bars included): the size is snapped to whole columns and lines, the window lays itself out
// for it and is drawn again.
void GrowAlignWindow(i16 width, i16 height);
// Makes the window when it is closed (an open one is left as it is): what a load does when
// the setting gAutoShowAlignWind asks for the window.
void OpenAlignWindow();
// The number of columns the open window shows; 0 when it is closed.
i32 AlignWindowVisibleColumns();
// The cursor update over the window (window coordinates): the residue under the pointer
// is named and blinked; a point outside the content ends a blink.
void AlignWindowHover(Point where);

struct AlignWindowHooks {
    void (*draw)(i32 from, i32 to) = nullptr;
    void (*click)(i32 h, u16 v, u8 shift, u8 control, u8 option) = nullptr;
    void (*autoScrollVertical)(i16 layer) = nullptr;
    void (*recreate)() = nullptr;
    void (*updateScrollbar)() = nullptr;
    void (*resize)() = nullptr;
    void (*followLayers)() = nullptr;
    void (*grow)(i16 width, i16 height) = nullptr;
    void (*open)() = nullptr;
    i32 (*visibleColumns)() = nullptr;
    void (*hover)(Point where) = nullptr;
};
// Installs the window's routines (a null field keeps the default).
void InstallAlignWindowHooks(const AlignWindowHooks &hooks);

} // namespace ormex
