// Minimal version until the mutation and bond-rotation tools land: their palette buttons
// start nothing.
#include "modelling/tool_starts.h"

namespace ormex {

void DoMutate(u8, i16) {}
void DoRotateBond() {}
void DoMutateSelection(u16) {}

} // namespace ormex
