// Loop completion of a comparative model: the chain breaks where the alignment deletes
// template residues and the gaps where no template covers the target, closed chain by chain
// with the systematic loop builder and, for the gaps left, the loop database.
#pragma once
#include <string>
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
// The note of a region that keeps failing: its first line, then the three fixed lines that
// name a likely misalignment, each on a line of its own.
std::string MisalignmentNote(const char *first);

// The coordinates, B-factors and flags of the groups first..last of a layer, to be put back.
// Restore puts back the coordinates and B-factors (of the slots the groups still have),
// RestoreWithFlags the flags too; RestoreUndefined only the groups that have no position at
// all now.
struct SavedGroups {
    i16 layer;
    u32 from;
    std::vector<std::vector<f64>> xyz;
    std::vector<std::vector<u16>> b;
    std::vector<u32> flags;
    SavedGroups(i16 layer, i64 first, i64 last);
    void Restore() const;
    void RestoreWithFlags() const;
    void RestoreUndefined() const;
    void RestoreGroup(u32 k) const;
};

// A loop the close-contact repair can apply: the chain with the loop in place, and the summed
// squared displacement of the CA atoms the loop moved from where they were (A^2).
struct RepairLoop {
    SavedGroups chain;
    f64 moved;
};

// The loops, built with the systematic builder, that could replace the residues a to b of one
// chain: spans from the shortest that covers them (anchors a - 1 and b + 1) up to four
// residues longer (at most 10), each placed at every start that covers them. Each placement
// whose ranking (PickBestCSPLoop) finds candidates that pass `accept` gives the one that
// moves the residues it rebuilds least (the force field breaking ties); its anchors stay in
// place. The loops come least moving first; the layer is left as it was.
std::vector<RepairLoop> LoopsAround(i16 layer, u16 a, u16 b, const LoopCandidateTest &accept);

// The close-contact repair's last resort, for a contact under 1.0 A that no loop of
// LoopsAround clears: loops longer than those (span 11 up to 19), whose anchors reach each
// way at most over the residues in no strand or helix and then over the strand or helix
// beside them to its far end (the model's secondary structure assigned afresh for this, its
// flags then put back). Each placement is built by the systematic builder and from the loop
// database (the fragments with fewer CA/CB clashes than half the span that close as
// peptides; `clear` tests a fragment's backbone before its side chains are placed), the
// spans from the shortest that covers a .. b until one gives a loop that passes `accept`.
// Each placement gives of each kind the candidate that moves the residues it rebuilds
// least; the loops come least moving first and the layer is left as it was.
std::vector<RepairLoop> WideLoopsAround(i16 layer, u16 a, u16 b, const LoopCandidateTest &accept,
                                        const LoopCandidateTest &clear);

// The database candidate a gap of span n takes: those with fewer CA/CB clashes than n / 2
// are kept (their retained mark set), then those in the worse 65 % of the kept scores'
// range dropped (all kept when the scores are equal); the index of the first one kept, or
// count when none is.
u32 FirstRetainedLoopCandidate(LoopCandidate *candidates, u32 count, i64 span);

// The first group of every chain of the layer (its chain table rebuilt), then the group
// count.
std::vector<u32> ModelChainLimits(i16 layer);

} // namespace ormex
