// The loop result lists ("#LOOP": loops built by systematic search, "#Loop": loops found in
// the loop database) as the text windows use them: the check of a list's header against the
// current layer, and applying the loop of one line to the layer's segment, which scores it
// into gRebuiltLoop (modelling/tools_state.h) and writes the scores into the line in place.
// Applying a database line is ShowLoopFromDB (modelling/loop_db.h).
#pragma once
#include <cstdio>

#include "modelling/loop_build.h"
#include "modelling/loop_db.h"
#include "platform/types.h"

namespace ormex {

// Checks the header of the open loop list against the current control layer: format 260, a
// count above 0, the loop letters found in the layer from the first loop group on, the
// anchors' CA-CA distance within 0.05 A of the list's. Sets gRebuiltLoop (segment, count)
// and, for a systematic list, the position angle sets; leaves the file at the first loop
// line and the number of loop lines in *loopCount. 0 accepted, 1 refused (after its
// message). `load` is kept for the callers that index the lines themselves.
u16 ParseLoopFileHeader(std::FILE *file, u8 load, u32 *loopCount);
// Builds the loop of a "#LOOP" line (which starts at lineOffset of the file) into the
// current layer, scores it and writes the scores into the line (the first time).
void ShowLoop(char *line, std::FILE *file, u32 lineOffset);

} // namespace ormex
