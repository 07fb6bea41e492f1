// The colour scheme by RMS deviation from the alignment's reference layer.
#pragma once
#include "platform/types.h"

namespace ormex {

// Colours each group of the layer by the RMS deviation of its backbone from the aligned
// residue of the reference layer; nothing for the reference itself; no redraw bit.
void ColorByRMS(i16 layer);

} // namespace ormex
