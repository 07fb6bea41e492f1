// Loop completion of a comparative model: the chain breaks where the alignment deletes
// template residues and the gaps where no template covers the target, closed chain by chain
// with the systematic loop builder and, for the gaps left, the loop database.
#pragma once
#include <vector>

#include "modelling/loop_build.h"
#include "modelling/loop_db.h"
#include "platform/types.h"

namespace ormex {

// Closes the breaks (breaks set) and the gaps (gaps set) of the model layer. The residues a
// loop is closed onto keep their positions; a break or gap that cannot be closed is left
// without coordinates (at most 10 residues are given up around it) and listed by the
// builder's note. When a region keeps failing, a note names it as a likely misalignment and
// the completion stops there (the model and the program stay as they are). The systematic
// loops are ranked by PickBestCSPLoop with `prefer` as its preferring test (the model
// builder's: no heavy atoms closer than 2.0 A).
void CompleteModelLoops(i16 layer, u8 breaks, u8 gaps, const LoopCandidateTest &prefer = {});

// Rebuilds, with the systematic builder, a loop of one chain that covers the residues a to b:
// spans from the shortest that covers them (anchors a - 1 and b + 1) up to four residues
// longer (at most 10), each placed at every start that covers them, the most nearly
// centred first. The first placement whose ranking (PickBestCSPLoop, the force field) finds
// a candidate that also passes `accept` is applied, its anchors kept in place. True when a
// loop was applied; otherwise the residues stay as they were.
bool RebuildLoopAround(i16 layer, u16 a, u16 b, const LoopCandidateTest &accept);

// The database candidate a gap of span n takes: those with fewer CA/CB clashes than n / 2
// are kept (their retained mark set), then those in the worse 65 % of the kept scores'
// range dropped (all kept when the scores are equal); the index of the first one kept, or
// count when none is.
u32 FirstRetainedLoopCandidate(LoopCandidate *candidates, u32 count, i64 span);

// The first group of every chain of the layer (its chain table rebuilt), then the group
// count.
std::vector<u32> ModelChainLimits(i16 layer);

} // namespace ormex
