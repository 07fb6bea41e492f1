// The mutation of the selected nucleotides, which the tool palette's shift-click on the
// mutation button starts.
#pragma once
#include "platform/types.h"

namespace ormex {

// Mutates the selected nucleotides of a layer to the bases the user types.
void DoMutateSelection(u16 layer);

} // namespace ormex
