// Turning a glycine or alanine just added at a chain end into the density of the current map.
#pragma once
#include "platform/types.h"

namespace ormex {

// The residue just added before the N terminus of a chain: the whole group turns about the
// axis from the next group's N to its CA, then its N and CB about its CA -> C bond, each
// angle kept where the fit of the residue is best. Needs the maps' residue fit installed.
void RefineNtermAA(i16 layer, u16 group);
// The residue just added after the C terminus: the whole group turns about the axis from the
// previous group's C to its CA, then the atoms after its CA about its N -> CA bond.
void RefineCtermAA(i16 layer, u16 group);

} // namespace ormex
