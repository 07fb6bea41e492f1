// Loop completion of a comparative model: the chain breaks where the alignment deletes
// template residues and the gaps where no template covers the target, closed chain by chain.
#pragma once
#include "platform/types.h"

namespace ormex {

// Closes the breaks (breaks set) and the gaps (gaps set) of the model layer.
void CompleteModelLoops(i16 layer, u8 breaks, u8 gaps);

} // namespace ormex
