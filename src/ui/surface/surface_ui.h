// The surface commands of the menus (Tools > Surface, Window > Surface and Cavities,
// File > Load Surface, Save > Surface..., Discard > Surface, Prefs > Surfaces...) and the
// surfaces dialog (139).
#pragma once
#include "platform/types.h"

namespace ormex {

constexpr i16 kMenuSurface = 7100;
constexpr i16 kMenuLoadSurface = 139;
constexpr i16 kMenuDiscard = 150;

// Registers the commands with the frame (main, at start-up).
void RegisterSurfaceMenuCommands();

// Dialog 139: how surfaces are computed, drawn and coloured. 0 OK, 1 Cancel. On OK the
// current layer's surface is recoloured when its colouring setting (or, for the potential
// colouring, a limit) changed.
u16 SurfacesPrefsDlog();

// Computes the surface of a layer and colours it by the colouring setting; opens the
// cavity window when the pieces were built. Sets the redraw bits.
void ComputeSurfaceCommand(i16 layer);

} // namespace ormex
