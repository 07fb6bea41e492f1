// The control panel: the groups of the current layer with their display ticks and colours.
#pragma once
#include "platform/types.h"

namespace ormex {

// Brings the control panel to a layer and a group (65535: none); called on every idle pass.
void ChangeCurrentControlLayer(i16 layer, u16 group);
void Draw_ControlWindowHeader(i16 layer);
// Draws the control panel's list rows first..last of the layer (0, 0: the whole list).
void Draw_ControlWindow(i16 layer, i32 first, i32 last);
// A click in the list of the control panel (window coordinates).
void DoControlListClick(i16 h, i16 v, i16 layer);

} // namespace ormex
