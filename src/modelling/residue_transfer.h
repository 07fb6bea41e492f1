// Residue transfer between layers: the selected residues of one layer are copied (Edit >
// Copy) and pasted onto the selected residues of another layer (Edit > Paste > Residues,
// Residues Backbone, Residues Sidechains): as coordinates when both selections hold the same
// residues, as whole residues otherwise, or appended to the destination layer when the two
// selections differ in size. A paste is one undo step of the destination layer.
#pragma once
#include "platform/types.h"

namespace ormex {

// The layer whose selection was copied last (-1: none); it follows the removal of layers.
extern i16 copyFromLayer;

// Records the layer's selection as the copy and puts the one-letter kinds of the selected
// groups, in order, on the clipboard as text.
void DoCopyResidues(i16 layer);
// Pastes the copy onto the layer's selection: mode 0 coordinates or whole residues as the
// residues match, 1 the backbone (N, CA, C, O), 2 the side chains. Refusals leave the layer
// as it was, with a note.
void DoPasteResidues(i16 layer, u32 mode);

// Coordinate copy from one residue to another: mode 0 every slot (same kind and slot count
// needed), 1 the backbone N, CA, C, O, 2 and above the side chain (both amino acids; a
// destination of another kind is first turned into the source's kind). 0 done, 1 refused.
u32 ReplaceCoord(i16 srcLayer, u16 srcGroup, i16 dstLayer, u16 dstGroup, i32 mode);
// Whether ReplaceCoord would take that pair (0) or refuse it (1), changing nothing.
u32 CanReplaceCoord(i16 srcLayer, u16 srcGroup, i16 dstLayer, u16 dstGroup, i32 mode);
// ReplaceCoord over the i-th selected groups of the two layers; refuses at once when the
// selected counts differ and stops at the first refused pair. 0 done, 1 refused.
u32 ReplaceCoordOfSelection(i16 srcLayer, i16 dstLayer, i32 mode);
// The destination group replaced by a copy of the source group (atoms and template hydrogens,
// names, B-factors, coordinates, kind, colours); it keeps its place in its layer (chain, number,
// alignment column, links to its neighbours, selection). 0 done, 1 refused (no memory).
u32 ReplaceRes(i16 srcLayer, u16 srcGroup, i16 dstLayer, u16 dstGroup);
// ReplaceRes over the selected groups paired in order (H-bonds and hydrogens of the
// destination layer dropped first); 1 when the counts differ or a copy failed.
u32 ReplaceResOfSelection(i16 srcLayer, i16 dstLayer);

} // namespace ormex
