// Alignment columns: every amino-acid group of every layer carries the column it sits in
// (0xFFFF: not placed); residues of different layers in the same column are aligned. This
// file holds the operations that reset, check and complete the columns, the chain table of
// a layer, the raw-sequence layer and the selection by amino-acid ordinal.
//
// The invariants every alignment operation keeps when it returns: a group that is not an
// amino acid has no column; within a layer the placed columns strictly increase in group
// order; every placed column is below the layer's alignment length; opening room shifts
// all layers at once; after a pairwise alignment every amino acid of the aligned layer is
// placed; columns at 2048 and above are kept but the alignment table does not show them;
// at most one layer is the raw-sequence layer.
#pragma once
#include "model/records.h"

namespace ormex {

constexpr u16 kNoColumn = 0xFFFF;
// The highest column a group may take (0xFFFF means "not placed").
constexpr u32 kMaxColumn = 0xFFFE;

// A group the alignment places: a kind code below 90 (amino acids, 'X' and the OXT and HHT
// pseudo-groups).
inline bool IsAlignedGroup(const GroupRecord *g) {
    return g && IsAminoAcidKind(g->kind);
}
// An aligned group that has a column.
inline bool IsPlacedGroup(const GroupRecord *g) {
    return IsAlignedGroup(g) && g->alignColumn != kNoColumn;
}

// The layer's chain table: a chain starts at every change of the chain character between
// neighbouring groups (the first group compared with the byte 0); the table ends with the
// entry {number of groups, 0xFFFF}. The table grows with the chains. On a memory failure:
// "not enough memory for chain detection", and the layer keeps its former table.
void DetectChainBoundaries(i16 layer);
// Amino acids get columns 0, 1, 2 ... in group order, other groups 0xFFFF; the alignment
// length becomes the number of groups.
void ResetAlignPos(i16 layer);
// Checks that the placed columns strictly increase; resets the layer (answer 1) when not.
u32 CHECK(i16 layer);
// Gives columns to the unplaced amino acids of a partly placed layer, next to their placed
// neighbours, shifting every layer right where there is no room. A layer with no placed
// group is left alone.
void AssignPos2RemainingAA(i16 layer);
// For tests: true makes AssignPos2RemainingAA open the room of each run by its own
// ShiftAllRight (what it does when the placed columns do not increase), to compare.
extern bool gColumnShiftsOneByOne;
// The groups of mob from firstGroup on lose their columns; then the k-th selected group of
// mob takes the column of the k-th selected group of ref; the rest is completed.
// Sets kRedrawAlignment.
void UpdateAlign4Seq2Model(u16 ref, u16 mob, u16 firstGroup);
// Turns a layer into the raw-sequence layer (its OXT pseudo-groups and hetero groups are
// deleted). Refused, with a note, when a raw-sequence layer exists.
void DoMoveStructToRaw(i16 layer);
// Selects the amino acids whose ordinal (1, 2, ... counting amino acids only) lies in
// from..to (swapped when from > to). Exclusive: every other group is deselected. Toggle:
// when an amino acid of the range is already selected, the whole range is deselected
// instead and the answer is 0. A layer without groups answers 1.
u32 SelectFromToAA(i16 layer, u16 from, u16 to, u8 toggle, u8 exclusive);
// Deselects the amino acids whose ordinal lies in from..to.
void DeselectFromToAA(i16 layer, u16 from, u16 to);

// The first raw-sequence layer (flag 0x100), or -1.
i16 FindRawSequenceLayer();

} // namespace ormex
