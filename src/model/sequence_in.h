// Sequence files into raw-sequence layers.
#pragma once
#include "platform/types.h"

namespace ormex {

// Protein sequences: 1 read, 2 not a sequence file or cancelled, -1 out of memory.
i32 processSeq(u32* nextPos);
// Nucleotide sequences translated into protein: 1 read, -1 out of memory.
i32 processNTSeq(u32* nextPos);

} // namespace ormex
