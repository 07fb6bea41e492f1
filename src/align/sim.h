// SIM: the K best non-intersecting local alignments of two sequences (Huang and Miller),
// in linear space with affine gap penalties, each alignment's path traced with the
// Myers-Miller divide and conquer. SimGlue turns the substitution matrix and the gap
// settings into SIM's integer scores and hands back the five best alignments as gap-free
// blocks.
#pragma once
#include <memory>
#include <vector>

#include "platform/types.h"

namespace ormex {

// One gap-free block of a local alignment; positions are 1-based and inclusive.
struct SimBlock {
    u16 startA;
    u16 startB;
    u16 endA;
    u16 endB;
    f32 identity; // 100 x identical pairs / pairs of the block
};

// One local alignment. The caller passes zeroed records; the block array is allocated with
// malloc by the engine and freed by the caller (FreeSimAlignments).
struct SimAlignment {
    u16 nbBlocks;
    SimBlock *blocks;
    i32 score; // in engine units (tenths of matrix units in amino-acid mode)
};

constexpr i32 kSimAlignments = 5;

// What SimGlue and the engine answer.
enum : i16 {
    kSimDone = 0, // five alignments found
    kSimNoMemory = 1,
    kSimFewerAlignments = 2, // fewer than five exist; the records written stay filled
    kSimStopped = 3,         // Esc or a quit signal stopped the engine; no record is filled
};

// Aligns sequence A (positions 1..lengthA; element 0 unused) with B, both one-letter
// codes; codonsA / codonsB (same layout, may be null) hold each residue's codon index for
// codon scoring. Fills results[0..4] by decreasing score. The sequences are left as given.
i16 SimGlue(u8 *sequenceA, u8 *sequenceB, i8 *codonsA, i8 *codonsB, i32 lengthA, i32 lengthB,
            SimAlignment *results);
// While a SimMemo lives on a thread, SimGlue keeps the alignments it computes there, keyed
// by everything the engine reads (both symbol strings, the score table and the gap costs),
// and answers a later call with the same inputs from them: the same status and records,
// the blocks copied into fresh arrays for the caller to free. A command that aligns the
// same pair more than once (the star alignment: each pair scored, then placed, and a centre
// aligned again after a lost comparison) runs the engine once per pair. A failure for want
// of memory is not kept. Memos nest; the table goes with the outermost one.
class SimMemo {
  public:
    SimMemo();
    ~SimMemo();
    SimMemo(const SimMemo &) = delete;
    SimMemo &operator=(const SimMemo &) = delete;
    // Calls answered by running the engine, and from the table, since this memo began.
    u32 EngineRuns() const;
    u32 Reused() const;

    struct Table;

  private:
    std::unique_ptr<Table> own_; // null when an outer memo holds the table
    Table *table_ = nullptr;
    u32 runsAtStart_ = 0, reusedAtStart_ = 0;
};

// Frees the block arrays of n records and zeroes them.
void FreeSimAlignments(SimAlignment *results, i32 n);

// The engine itself, a long job polled once a row of each pass (Esc heard by the keys, the
// window shown by its caller's job). A and B hold symbols (positions 1..M, 1..N) that index the
// score matrix V (row a, column b at V[a * stride + b]); a gap of k symbols costs Q + k R. Fills
// results[0..K-1] by decreasing score and answers a status as SimGlue does.
i16 SIM(const u8 *A, const u8 *B, i32 M, i32 N, i32 K, const i32 *V, i32 stride, i32 Q, i32 R,
        SimAlignment *results);
// For tests: true makes every pass of SIM start from the first row (nothing kept between
// alignments), to compare.
extern bool gSimPassesFromTheTop;

} // namespace ormex
