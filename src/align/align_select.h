// Lookups and selections through the alignment columns: what a layer shows at a column,
// the group of a layer at a column, the draw order of the alignment's lines, the backbone
// distance of two residues and the selection of spatially matching residue pairs.
#pragma once
#include "platform/types.h"

namespace ormex {

// What FindAAPos gives: 0 letters, 1 secondary structure, 2 selection, 0xFFFFFFFF codons.
extern u32 DumpingSSinfos;

// The character a layer shows at a column, searching its groups from *cursor on (a caller
// walking the columns left to right starts the cursor at 0 and passes it every time):
// ' ' outside the layer's placed range, '-' for a gap, '<' / '>' for the N- / C-terminal
// pseudo-groups, else by DumpingSSinfos (letter, 'h'/'s'/'.', '+'/'-', codon index).
char FindAAPos(i16 layer, i32 column, u16 *cursor);
// The group of the layer at or after start whose column is the column; 0xFFFF when none.
u16 GetRefEquivalent(i16 layer, u16 column, u16 start);

// The layers that are not raw sequences, by increasing draw rank (entry 0 is the reference
// gAlignRefSeq).
extern u16 DrawOrder[128];
// Rebuilds DrawOrder from the draw ranks (rank 0, 1, ... up to the first rank no layer
// has), sets gAlignRefSeq to its first entry and kRedrawLayersInfo.
void UpdateDrawOrder();

// Root-mean-square distance of the first four slots (N, CA, C, O) of two groups; 9999.9
// when either is a terminal pseudo-group (or lacks one of those slots).
f64 RMSfrom2aa(i16 layerA, i16 layerB, u16 groupA, u16 groupB);
// Deselects ref; then every placed group of mob with a partner in ref's same column whose
// backbone distance is at most gSelectMatchingCutoff is selected with its partner, every
// other placed group of mob deselected. Answers the number of pairs selected (up to the
// 65,535 groups of a layer).
u32 DoSelectMatching(i16 ref, i16 mob);

} // namespace ormex
