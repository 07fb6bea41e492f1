// The map information window (density and potential maps).
#pragma once
#include "platform/types.h"

namespace ormex {

void DrawXtalWind();
// A click in the map window (window coordinates).
void DoXtalWindClick(i16 h, i16 v);
// Resizes the map window to the number of maps when it is open.
void ResizeXtalWindow();
// Creates the map window, or brings it to the front.
void CreateXtalWindow();

} // namespace ormex
