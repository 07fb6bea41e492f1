// The surfaces and cavities window: one row per piece of the current layer's surface (the
// outer surface, cavities, patches, contact classes or grooves) with a visibility tick,
// the area, the enclosed volume and the colour of the piece.
#pragma once
#include "platform/types.h"

namespace ormex {

// Opens the window for the pieces of a layer (brought to the front when open).
void CreateCavityWindow(i16 layer);
// Draws the window when it is open and the current layer has a piece table.
void DrawCavityWind();
// A click at content position (h, v): the tick shows or hides a piece (with Shift all
// pieces), the colour box recolours it (with Shift all); with Control the view centres on
// the groups lining the piece. 0 when handled, -1 when the click hit nothing.
i32 DoCavityWindClick(i16 h, i16 v);

// Geometry: a 14-pixel title strip, then row r from 14 + 11 r to 24 + 11 r. A list taller
// than the screen has room for is cut to whole rows (at least kCavityLeastRows) and scrolls:
// a scroll bar right of the rows, the window that much wider.
constexpr i16 kCavityWindowWidth = 278;
constexpr i16 kCavityBarWidth = 15;
constexpr i32 kCavityFirstRowTop = 15, kCavityRowHeight = 11, kCavityLeastRows = 5;

} // namespace ormex
