// Multiple alignment built from the pairwise alignment of layers: the star alignment of all
// layers around one centre, the alignment of two groups of layers through one layer of
// each, and the alignment of a layer that carries a follower along.
#pragma once
#include "platform/types.h"

namespace ormex {

// Star alignment of every layer around the longest layer (or, when the second-longest
// gathers more aligned residues, around that one, with a warning): each layer is aligned
// onto the centre by sequence, in decreasing order of identity with it; a layer that never
// aligned keeps its own order. The residues before the first and after the last aligned
// residue of each layer end selected; with trim they are deleted. No layer stays the
// raw-sequence layer.
void DoAlignAllRawSeq(u8 trim);

// Aligns the two groups of layers (those marked in the layers window, and the others)
// through the sequence alignment of `second` onto `first` (the Fit menu passes a marked
// `first` and an unmarked `second`): `second` takes first's columns through the aligned
// blocks; the marked layers only make room, as one block, so their own alignment stays;
// every other layer follows `second`, keeping its correspondence with it.
void DoAlignSelectedSequences(i16 first, i16 second);

// Aligns mob onto ref by sequence; follower keeps the correspondence it had with mob.
void DoGroupAlign(i16 follower, i16 ref, i16 mob);

} // namespace ormex
