// Dialog 156: the loop options of the model builder (rebuild the loops at the deletions of
// the alignment, build the loops of its insertions).
#pragma once
#include "platform/types.h"

namespace ormex {

// Shows gBuildDeletetedLoopsModel (item 4) and gBuildInsertedLoopsModel (item 5) as check
// boxes; OK keeps the boxes' states. 0 OK, 1 Cancel (nothing changes).
i16 DoBuildModelPrefsDlog();

} // namespace ormex
