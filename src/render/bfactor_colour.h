// Colouring by B-factor.
#pragma once
#include "platform/types.h"

namespace ormex {

// Colours the layers fromLayer .. toLayer by the B-factors of their atoms (the value ramp);
// sets the model-view redraw bits.
void ColorByBfactor(i16 fromLayer, i16 toLayer);

} // namespace ormex
