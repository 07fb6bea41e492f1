// The loop database "_loopDB_" of the _stuff_ folder and its search: every fragment of a
// known protein chain whose CA-CA span matches the loop's anchors is laid onto the
// N-terminal anchor's CA-C bond, turned about it in 15 steps of 24 degrees, and kept when
// its last residue closes onto the C-terminal anchor. The hits go to a "#Loop" list file
// (browsed in a text window) or, for the model builder, into an array of scored candidates.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "platform/types.h"

namespace ormex {

struct LoopListFile; // modelling/loop_lists.h

constexpr u32 kLoopDBVersion = 26;
constexpr u32 kMaxLoopCandidates = 150; // the caller's array; at most 149 are counted

// One scored database hit handed to the model builder.
struct LoopCandidate {
    u32 entryOffset; // byte offset of the chain entry in _loopDB_
    u32 entryIndex;
    u32 start; // the database residue laid onto the N-terminal anchor
    i16 clashes;
    i16 c1, c2, c3, c4; // Ramachandran counters
    f32 pairEnergy;
    u32 reserved[2];
    f32 score; // 1.5 x clashes + c1 + 0.5 x c2 + 0.25 x c3 + 0.5 x c4
    f64 angle; // rotation about the anchor's CA-C axis (radians)
    char id[36];
    u8 retained; // the model builder's mark
};

// One chain entry of the database as read.
struct LoopDBEntry {
    char id[8];
    u32 offset = 0;
    f32 value = 0;
    std::string codes;
    std::vector<f64> records; // 12 per residue: N, CA, C, fourth point
};

// The database file, read sequentially. Every failure keeps a message in error().
class LoopDBReader {
  public:
    ~LoopDBReader();
    // Opens the file and checks the header (version 26, a sane longest chain).
    bool Open(const std::string &path);
    // The next entry; false at the end or on damage (damaged() then true).
    bool Next(LoopDBEntry &e);
    // The entry at a byte offset (for applying a hit).
    bool ReadAt(u32 offset, LoopDBEntry &e);
    u32 count() const { return count_; }
    u32 longest() const { return longest_; }
    bool damaged() const { return damaged_; }
    const std::string &error() const { return error_; }
    // Shows the message of the last failure (with its number when it has one).
    void ShowError() const;

  private:
    bool ReadEntry(LoopDBEntry &e);
    std::FILE *f_ = nullptr;
    u32 count_ = 0, longest_ = 0, read_ = 0;
    bool damaged_ = false;
    std::string error_;
    i32 errorCode_ = -1;
};

// The path of _loopDB_ in the _stuff_ folder.
std::string LoopDBPath();

// The text-form loop collection AddToLoopDB writes: "_loopDB_" of the user folder (the
// binary database of _stuff_ is read only).
std::string LoopCollectionPath();
// Appends the layer's leading peptide chain (the amino acids from the first group on, each
// linked to the next and with its N, CA and C placed) to the text-form collection: its name,
// one-letter codes, residue count and per residue N, CA, CB, C (a glycine's or a missing CB
// written 99.999), then the first line's counts of chains and longest chain rewritten. The
// collection is written whole to a new file that then replaces the old one. 0 added; 1 after
// its message: a layer that does not start with 4 such residues, a collection whose first
// line is not one, a file that cannot be written (the old one kept).
u16 AddToLoopDB(i16 layer);

// Searches the database for loops between the anchor groups first and first + span of the
// layer. Without candidates it writes every closing fragment to a new "#Loop" list file
// (its path in gPathAndFilename and LastLoopListPath()); with candidates (an array of
// kMaxLoopCandidates) it scores each closing fragment into it. gRebuiltLoop.nbLoaded holds
// the number of hits; the layer's coordinates are unchanged, its H-bond list holds the CA/CB
// contacts. Returns that number (0 after its message on failure or when nothing closes;
// quiet: without any message, for a caller that tries many placements and has its own way
// on when none gives a loop).
u32 ScanLoops(i16 layer, u16 first, u16 span, LoopCandidate *candidates, bool quiet = false);
// The path of the last loop list written by ScanLoops or BuildLoop.
const std::string &LastLoopListPath();
void SetLastLoopListPath(const std::string &path);

// Applies the database hit of a "#Loop" list line (line, its list and the line's offset in
// it) to the loop named by gRebuiltLoop;
// unless noScore, scores it and gives the line its scores: the clashes, force-field and
// pair energies after its "!" replace the line's own three fields ("%5d%13.2f%9.2f": a line
// whose fields are written shorter grows, the fields after them are kept), and the list is
// written back whole (modelling/loop_lists.h). A line that is no hit of the list, or whose
// entry or start the database does not hold, is refused, the layer unchanged; with
// lineNumber (the line's number in its file, from 1) the message names the line.
void ShowLoopFromDB(const char *line, LoopListFile &list, u32 lineOffset, u8 noScore,
                    u32 lineNumber = 0);
// Applies a candidate record (no energy, no line). 0 when placed.
u16 ShowLoopCandidate(const LoopCandidate &c);

// The hit line of a database list for a fragment (one line of the list format): id, start,
// codes of the loop residues, the chain's value and zero scores, offset and angle.
std::string LoopDBHitLine(const char id[8], u32 start, const std::string &codes, f32 value,
                          u32 offset, f64 angle);
// The fields of a hit line. False when the line is not one.
struct LoopDBHit {
    char id[8];
    u32 start = 0;
    std::string codes;
    f32 value = 0;
    i32 clashes = 0;
    f64 forceField = 0, pair = 0, third = 0;
    long offset = 0;
    f64 angle = 0;
    u32 bangColumn = 0;
    u32 pairEnd = 0; // the column after the pair energy's field (the scores end there)
};
bool ParseLoopDBHitLine(const char *line, LoopDBHit *hit);

} // namespace ormex
