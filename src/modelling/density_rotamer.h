// The side-chain placement's question to the density maps, which lie beside the model
// building: the rotamer that fits the map shown best.
#pragma once
#include "platform/types.h"

namespace ormex {

// The rotamer of the residue named by gMutation (its block selected) that fits the density of
// the map shown, placed; -1 when no map is shown. MutateSidechain asks it for the best
// rotamer. Installed by the frame, which sees the maps; none: placement by clashes alone.
using DensityRotamerChoice = i32 (*)();
extern DensityRotamerChoice gDensityRotamerChoice;
void InstallDensityRotamerChoice(DensityRotamerChoice choice);

} // namespace ormex
