// Crystal cells: fractional and Cartesian coordinates.
#pragma once
#include "platform/types.h"

namespace ormex {

// Converts the layer's coordinates from fractional to Cartesian with the layer's cell.
void Fract2Cartesian(i16 layer);

} // namespace ormex
