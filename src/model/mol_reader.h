// The MOL/SDF reader as the SD windows use it.
#pragma once
#include <cstdio>

#include "platform/types.h"

namespace ormex {

// Reads MOL/SDF records from path, or from the open stream at its position when path is
// null, into the layer (one group per compound); allRecords 0 reads one compound. 0 done,
// non-zero failure (after its own message).
i16 Load_mol(i16 layer, const char* path, std::FILE* stream, u8 allRecords, u8 newLayer);

} // namespace ormex
