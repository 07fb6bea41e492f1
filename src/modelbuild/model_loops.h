// Loop completion of a comparative model: the chain breaks where the alignment deletes
// template residues and the gaps where no template covers the target, closed chain by chain
// with the systematic loop builder and, for the gaps left, the loop database.
#pragma once
#include <vector>

#include "modelling/loop_db.h"
#include "platform/types.h"

namespace ormex {

// Closes the breaks (breaks set) and the gaps (gaps set) of the model layer. The residues a
// loop is closed onto keep their positions; a break or gap that cannot be closed is left
// without coordinates (at most 10 residues are given up around it) and listed by the
// builder's note. When a region keeps failing, a note names it as a likely misalignment and
// the completion stops there (the model and the program stay as they are).
void CompleteModelLoops(i16 layer, u8 breaks, u8 gaps);

// The database candidate a gap of span n takes: those with fewer CA/CB clashes than n / 2
// are kept (their retained mark set), then those in the worse 65 % of the kept scores'
// range dropped (all kept when the scores are equal); the index of the first one kept, or
// count when none is.
u32 FirstRetainedLoopCandidate(LoopCandidate *candidates, u32 count, i64 span);

// The first group of every chain of the layer (its chain table rebuilt), then the group
// count.
std::vector<u32> ModelChainLimits(i16 layer);

} // namespace ormex
