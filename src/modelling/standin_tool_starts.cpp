// Minimal version until nucleotide mutation lands: the shift-click on the mutation button
// changes nothing.
#include "modelling/tool_starts.h"

namespace ormex {

void DoMutateSelection(u16) {}

} // namespace ormex
