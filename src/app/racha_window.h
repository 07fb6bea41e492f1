// The Ramachandran plot window.
#pragma once
#include "platform/types.h"

namespace ormex {

// Ramachandran plot of the layer (full: redraw the whole plot).
void RachaPlot(i16 layer, u8 full);
// A click in the plot (window coordinates).
void RachaClick(i16 layer, i16 h, i16 v, u8 option);
// Frees the plot's point buffer and forgets it.
void FreeRachaPoints();

} // namespace ormex
