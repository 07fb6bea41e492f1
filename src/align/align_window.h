// The alignment window as the idle pass redraws it.
#pragma once
#include "platform/types.h"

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

} // namespace ormex
