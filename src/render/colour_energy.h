// Colouring by energy: the per-residue empirical pair-potential (threading) energy and the
// force-field energy, on the value ramp (blue low, red high).
#pragma once
#include "platform/types.h"

namespace ormex {

// Computes the pair-potential energies of the layers and colours every group from its
// smoothed energy: the lowest blue, zero green, the highest red. Layers without energies
// are left as they are and noted once. Redraw bits only when redraw is set.
void ColorByEnergy(i16 fromLayer, i16 toLayer, u8 redraw);
// Computes the force-field energy of each layer with the given term flags (plus prepare and
// colouring, 0x4300) and colours every group from its raw energy, (raw - lo) / (hi - lo) on
// the ramp. The energy-terms dialog is the caller's (Color > Force Field Energy,
// ColorByForceFieldEnergy of ui/energy/energy_ui.h, asks it first).
void ColorByForceFieldEnergyWith(i16 fromLayer, i16 toLayer, u16 flags, u8 redraw);

} // namespace ormex
