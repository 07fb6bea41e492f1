// The loop result lists ("#LOOP": loops built by systematic search, "#Loop": loops found in
// the loop database) as the text windows use them: the check of a list's header against the
// current layer, and applying the loop of one line to the layer's segment, which scores it
// into gRebuiltLoop (modelling/tools_state.h) and writes the scores into the line in place.
// Applying a database line is ShowLoopFromDB (modelling/loop_db.h).
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "modelling/loop_build.h"
#include "modelling/loop_db.h"
#include "platform/atomic_file.h"
#include "platform/types.h"

namespace ormex {

// A loop list as the readers of its lines hold it: its path and its file, open for reading
// (the header check and the lines are read from it). The scores of an applied line go into
// that line's own fields, which may then grow or shrink; the list is written back whole, as
// a new file put in place of the old one (a write that fails, a full disk for one, leaves
// the old list as it was), and read from the new file afterwards. Nothing is ever written
// into the open file in place.
struct LoopListFile {
    std::string path;
    std::FILE *file = nullptr; // after a write-back, the new file (the old one closed)
    // The list as it was read (when the window opened it, then after each write-back): a
    // write-back happens only while the path still names that file, unchanged. Not recorded:
    // the open file's, at the write-back.
    FileIdentity identity;
    // False: the scores are not written; the caller, which writes the list itself, takes them
    // from lastEdit.
    bool writeBack = true;
    // The scores given to the line last applied: its columns [from, to) (counted from the
    // line's start) become text. Empty when the line got none.
    struct Edit {
        size_t from = 0, to = 0;
        std::string text;
    } lastEdit;
    // What the last write-back moved the lines after the edited one by (its change in
    // length); 0 when nothing was written.
    i64 moved = 0;
};

// Gives the line that starts at lineOffset of the list the edit (columns [from, to) of the
// line, up to its line end, become text; the line end and every other line are kept) and
// writes the list back whole (see LoopListFile). lastEdit holds the edit; with writeBack
// false nothing is written. Nothing is written either when the path no longer names the
// file read, unchanged (replaced, edited or removed since: the message asks to reopen it),
// or when the line does not hold those columns. False after its message when nothing was
// written; the list is then as it was.
bool EditLoopListLine(LoopListFile &list, u32 lineOffset, size_t from, size_t to,
                      const std::string &text);

// Checks the header of the open loop list against the current control layer: format 260, a
// count above 0, the loop letters found in the layer from the first loop group on, the
// anchors' CA-CA distance within 0.05 A of the list's. Sets gRebuiltLoop (segment, count)
// and, for a systematic list, the position angle sets; leaves the file at the first loop
// line and the number of loop lines in *loopCount. 0 accepted, 1 refused (after its
// message). `load` is kept for the callers that index the lines themselves.
u16 ParseLoopFileHeader(std::FILE *file, u8 load, u32 *loopCount);
// Builds the loop of a "#LOOP" line (which starts at lineOffset of the list) into the
// current layer, scores it and gives the line its scores (the first time): its columns 7
// to 60 (the two junction angles, the clashes, the two energies and the last number) are
// written again in their widths, so that the pair numbers stay at column 61 on, and the
// list is written back whole. A line that is no loop of the list (a pair number beyond its
// position's set) is refused, the layer unchanged; with lineNumber (the line's number in
// its file, from 1) the message names the line.
void ShowLoop(const char *line, LoopListFile &list, u32 lineOffset, u32 lineNumber = 0);

// The positions of the atoms of a loop's groups (first to first + span, its anchors included)
// before a line places the loop. MarkMoved then gives every atom the line moved (a rebuilt
// O, a side chain, the loop's backbone) an unknown B-factor, as every loop the program
// places gets; the atoms that stayed keep what was read for them.
class LoopAtomsBefore {
  public:
    LoopAtomsBefore(i16 layer, u16 first, u16 span);
    void MarkMoved() const;

  private:
    i16 layer_;
    u16 first_;
    std::vector<std::vector<f64>> xyz_; // per group, its slots' triples
};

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
