// The loop result lists ("#LOOP": loops built by systematic search, "#Loop": loops found in
// the loop database) as the text windows use them: the check of a list's header against the
// current layer, and applying the loop of one line to the layer's segment, which scores it
// into gRebuiltLoop (modelling/tools_state.h) and writes the scores into the line in place.
// Applying a database line is ShowLoopFromDB (modelling/loop_db.h).
#pragma once
#include <cstdio>
#include <string>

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
// current layer, scores it and writes the scores into the line (the first time). A line
// that is no loop of the list (a pair number beyond its position's set) is refused, the
// layer unchanged; with lineNumber (the line's number in its file, from 1) the message names
// the line.
void ShowLoop(char *line, std::FILE *file, u32 lineOffset, u32 lineNumber = 0);

// What puts a loop list's line first: the list's own order, the fewest CA/CB clashes, the
// lowest pair-potential energy of the layer, the lowest force-field energy of the loop, the
// lowest sum of the three ranks, or by the loop's length (kByLength: the force field for
// loops of up to 7 residues, the sum of the three ranks from 8, spans from
// kCombinedRankingSpan).
enum class LoopRanking : u8 {
    kListOrder,
    kClashes,
    kPairPotential,
    kForceField,
    kCombined,
    kByLength
};
constexpr u16 kCombinedRankingSpan = 9;
// The ranking the loop tool gives its lists (measured, docs/loops.md): by length.
extern LoopRanking gLoopListRanking;
// Applies and scores every line of the list file at path as a click on it does (the scores
// go into the lines; the force field prepared once for the list), writes the list again
// with its lines in the order of the ranking (ties keep the list's order; a new file put in
// place of the old one), and puts the loop's groups back as they were. A long job (Esc or a
// quit signal stops it: the list keeps its order). Answers the number of lines ranked; 0
// (the list left in its order) when it cannot be read or does not fit the current layer,
// when stopped, or with kListOrder.
u32 RankLoopList(const std::string &path, LoopRanking by);

} // namespace ormex
