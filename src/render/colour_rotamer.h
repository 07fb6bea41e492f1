// Colouring by rotamer likelihood: each side chain takes the colour of the library
// probability of the rotamer closest to it, from blue (improbable) through green (0.5) to
// red (certain).
#pragma once
#include "platform/types.h"

namespace ormex {

// The library probability (0 to 1) of the rotamer of the group's block (its letter and
// secondary-structure class) whose side chain lies closest to the present one (smallest sum
// of squared atom deviations, symmetric atoms either way round; the first of equals).
// 1.0 for glycine, alanine, unknown amino acids, groups that are no amino acid, a block
// without rotamers, a library without probabilities, and a residue whose N, CA, C or every
// side-chain atom is unknown. *rotamer (when given) receives the rotamer's index in its
// block, 65535 when none was compared.
f64 ClosestRotamerProbability(i16 layer, u16 group, u16 *rotamer = nullptr);
// Colours every group of the layer by ClosestRotamerProbability on the value ramp
// (ValueRampIndex: blue 0, cyan 0.25, green 0.5, yellow 0.75, red 1) into the slot of the colour
// target (gControlPanelColorKind), and keeps the values as the layer's closest-rotamer
// energies (the alignment window's energy curve shows them). Nothing moves. Refused while
// a mutation is in progress (a note); returns 0 done, 1 refused.
i32 GetClosestRotamers(i16 layer);

} // namespace ormex
