// Fitting the raw sequence (the modelling target) onto the reference template.
#pragma once
#include "platform/types.h"

namespace ormex {

// Aligns the raw-sequence layer onto the reference and repairs its gaps.
void DoFitRawSequence(i16 layer);

} // namespace ormex
