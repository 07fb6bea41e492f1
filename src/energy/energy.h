// The pair-potential tables, freed when every layer goes.
// Minimal version until the full implementation lands.
#pragma once
#include "platform/types.h"

namespace ormex {

// Frees the loaded pair-potential tables (EmpPP) and nulls their pointers.
void DisposePairPotentials();

} // namespace ormex
