// The alignment table gMSF: a snapshot of the alignment columns in rows (one per layer)
// and cells (one per column, 2048 of them), rebuilt from the groups on demand and never
// written back; the sum-of-pairs scores of the alignment or of a selection with their P
// values, and the gap-free blocks. Also the alignment's reference layer gAlignRefSeq.
#pragma once
#include "platform/types.h"

namespace ormex {

constexpr int kMsfRows = 128;
constexpr int kMsfColumns = 2048;
constexpr u32 kMsfGap = 0xFFFFFFFF;

// One cell: the group in that column of the row's layer, or a gap.
struct MsfCell {
    u32 group; // index of the group in its layer; kMsfGap for a gap
    u8 letter; // the group's kind code; 0 in a gap
    u8 ss;     // 'h' helix, 's' strand, ' ' other; 0 in a gap
    u32 flags; // copy of the group's flag word; 0 in a gap
};

// One row of the table.
struct MsfEntry {
    u16 layer;      // the layer the row was built from
    u16 residues;   // groups of the layer in columns 0 .. 2047
    u16 lastColumn; // column of the last of them
    u8 selected;    // layer flag 0x400000 when built; the scores write their own choice
    char name[33];
    MsfCell *cells; // kMsfColumns cells (malloc); null when the row has none
};

extern MsfEntry gMSF[kMsfRows];
extern u16 gNbSEQ;         // rows filled
extern f64 *gSSL;          // gNbSEQ + 1 search-space sizes (entries 2 ..); null when none
extern f32 gPscore[256];   // K[n] at n, lambda[n] at 128 + n, n = 2 .. 16
extern u16 gNbSelectedSEQ; // sequences of the last score
extern i16 gAlignRefSeq;   // the alignment's reference layer

// Empties the table: gNbSEQ = 0; the cells freed (freeCells) or only forgotten; gSSL freed.
void NilMSF(u8 freeCells);
// Rebuilds the table from the layers' columns.
void Layers2MSF();
// The row's last column; -1 for a layer without a row (after a note) or without any column
// in the table.
i32 GetAlignLength(u16 layer);
// The group of the layer in the column; kMsfGap for a gap or past the row's last column.
u32 AlignPos2Pos(u16 layer, u16 column);
// Sum of pairs over the columns first..last and every pair of rows.
i32 ComputeSPscore(i32 first, i32 last);
// The P value of a score over the sequences of the last score.
f64 ComputePscore(i32 score);
// Sum of pairs of the selections: the k-th selected residue of every layer aligned with the
// k-th of every other.
i32 ComputeSelectionSPscore();
// The first and last columns of the gap-free block around a column (all rows, or only the
// rows marked selected).
i32 GetAlignBlockStart(u16 column, u8 selectedRowsOnly);
i32 GetAlignBlockEnd(u16 column, u8 selectedRowsOnly);
// The first run of selected cells of the layer's row (0xFFFFFFFF when none).
void FindSelectedBlock(u16 layer, u32 *first, u32 *last);

} // namespace ormex
