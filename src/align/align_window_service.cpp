// The alignment window's routines as the user interface installs them.
#include "align/align_window.h"

namespace ormex {

namespace {
// The one table that every routine below reads at each call; its fields start null, so a call made
// before installation draws and changes nothing.
AlignWindowHooks gHooks;
}

// Replaces the whole table: a field left null in hooks drops the routine installed there before,
// and its call does nothing again.
void InstallAlignWindowHooks(const AlignWindowHooks &hooks) {
    gHooks = hooks;
}

void DrawAlignedSeq(i32 from, i32 to) {
    if (gHooks.draw) gHooks.draw(from, to);
}
void TrackAlignWindClick(i32 h, u16 v, u8 shift, u8 control, u8 option) {
    if (gHooks.click) gHooks.click(h, v, shift, control, option);
}
void AutoScrollVerticalAlign(i16 layer) {
    if (gHooks.autoScrollVertical) gHooks.autoScrollVertical(layer);
}
void RecreateAlignWind() {
    if (gHooks.recreate) gHooks.recreate();
}
void updateAlignScrollbar() {
    if (gHooks.updateScrollbar) gHooks.updateScrollbar();
}
void ResizeAlignWindow() {
    if (gHooks.resize) gHooks.resize();
}
void AlignWindowFollowLayers() {
    if (gHooks.followLayers) gHooks.followLayers();
}
void GrowAlignWindow(i16 width, i16 height) {
    if (gHooks.grow) gHooks.grow(width, height);
}
void OpenAlignWindow() {
    if (gHooks.open) gHooks.open();
}
void AlignWindowHover(Point where) {
    if (gHooks.hover) gHooks.hover(where);
}
i32 AlignWindowVisibleColumns() {
    // Without a routine the answer is 0, the same count as for a closed window, so callers must
    // allow for zero columns.
    return gHooks.visibleColumns ? gHooks.visibleColumns() : 0;
}

} // namespace ormex
