// Residue building services used by the structure readers.
#pragma once
#include "platform/types.h"

namespace ormex {

// Builds the OXT pseudo-group at index group of layer (the group table must have room)
// after its residue group - 1; 0 done, -1 out of memory.
i32 DoAddOXTinGroup(i16 layer, u16 group);

} // namespace ormex
