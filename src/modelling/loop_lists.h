// The loop result lists ("#LOOP": loops built by systematic search, "#Loop": loops found in
// the loop database) as the text windows use them: the check of a list's header against the
// current layer, and applying the loop of one line to the layer's segment, which scores it
// into gRebuiltLoop (modelling/tools_state.h) and writes the scores into the line in place.
#pragma once
#include <cstdio>

#include "platform/types.h"

namespace ormex {

// Checks the header of the open loop list against the current layer and (load 1) loads the
// loop data; leaves the file at the first loop line and the number of loop lines in
// *loopCount. 0 accepted, 1 refused (after its own message).
u16 ParseLoopFileHeader(std::FILE *file, u8 load, u32 *loopCount);
// Builds the loop of a "#LOOP" line (which starts at lineOffset of the file) into the
// current layer, scores it and writes the scores into the line.
void ShowLoop(char *line, std::FILE *file, u32 lineOffset);
// Places the database candidate of a "#Loop" line onto the segment; unless noScore, scores
// it and writes the scores into the line.
void ShowLoopFromDB(char *line, std::FILE *file, u32 lineOffset, u8 noScore);
// Rebuilds the group's backbone from the previous group with ideal geometry.
void ResetAABackbone(i16 layer, u16 group);

} // namespace ormex
