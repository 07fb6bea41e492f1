// The tool palette of the tool window: the centre button, the three motion tools (what a
// drag in the graphic window does) and the nine pick tools, with the message strip under
// them; and the control panel's "visible" and "can move" check boxes.
#pragma once
#include "platform/types.h"

namespace ormex {

// What a click at h in the button row hits: -1 nothing (a separator or beyond the row),
// 0 the centre button, 1 to 3 the motion tools (translate, zoom, rotate), 10 + c the pick
// tool c (0 to 8).
i32 ToolButtonAt(i16 h);
constexpr i32 kToolNone = -1;
constexpr i32 kToolCentre = 0;
constexpr i32 kFirstPickButton = 10;

// Draws the tool window: the grey frame and separators, the coordinate-mode and source-text
// icons, the view direction, the message strip, the help icon and the buttons.
void DisplayTools();
// Asks for the palette's redraw when the fit button was drawn for another number of layers
// (dimmed while fewer than two are loaded), whatever added or removed them; the idle pass
// calls it.
void ToolPaletteFollowLayers();
// A click at h in the button row (with the current event's modifiers); nothing unless the
// graphic window exists.
void DoClickInToolArea(i16 h);
// The control panel's check boxes: invert layer flag 0x1 ("visible") or 0x2 ("can move")
// of the current control-panel layer.
void DoClickVisControl();
void DoClickMoveControl();

} // namespace ormex
