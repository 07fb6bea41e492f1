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

// Dialog 164: how the electrostatic potential is computed and shown. 0 OK, 1 Cancel. On
// OK, when the current layer has a surface and the potential goes onto it: a potential map
// loaded from a file is put on the surface when that was off before, and the surface is
// recoloured by potential when that happened or a colour limit changed.
u16 DoElectrostaticPrefsDlog();

// The Coulomb potential of a layer onto its surface vertices only (no map kept), coloured
// by it: the surface command's colouring by potential. 0 done, 1 after a message.
u32 PutCoulombPotentialOnSurface(i16 layer);

// Registers Tools > Compute Electrostatic Potential and Prefs > Electrostatic Potential...
void RegisterElectrostaticsMenuCommands();

// Computes the surface of a layer and colours it by the colouring setting; opens the
// cavity window when the pieces were built. Sets the redraw bits.
void ComputeSurfaceCommand(i16 layer);

} // namespace ormex
