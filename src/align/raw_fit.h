// Fitting the raw sequence (the modelling target) onto the reference template: a sequence
// alignment followed by three repairs that move only the target's columns so that the
// model needs no impossible chain connection; the trimming before the first conserved
// methionine; the codon-based correction of gap positions.
#pragma once
#include "platform/types.h"

namespace ormex {

// The whole fit of one layer onto gAlignRefSeq: AlignSeq of all blocks, DiscardMonoGaps,
// MoveIslands, OptimiseLigationsPlacements, the scroll range and the control panel on the
// layer; then ThreadRefOntoQuery when re-threading after edits is on and the layer is the
// raw-sequence layer, else kRedrawAlignment. The reference itself is left alone.
void DoFitRawSequence(i16 layer);

// Removes the template's one-column gaps (between two template residues of one chain) that
// a target gap within three columns can absorb, unless another layer than raw has a residue
// in that column: the target residues between the two gaps move one column over and every
// layer loses one column. Layers of fewer than 9 groups are left alone.
void DiscardMonoGaps(i16 ref, i16 raw);

// Moves each island of one, two or three target residues of one chain (an empty target
// column on each side) against the neighbour on the side whose template join (C to N) is
// shorter; ties move it right; a side without a template residue is not taken. Layers of
// fewer than 9 groups are left alone.
void MoveIslands(i16 ref, i16 raw);

// Copies the N, CA and C of the template residue each target residue faces into it.
void ConstructPreliminaryBackbone(i16 ref, i16 raw);

// Threads the target's backbone, then slides every target gap whose ends lie more than
// 3.0 A apart (C to N) one residue at a time towards a place where the template's own ends
// are closer.
void OptimiseLigationsPlacements(i16 ref, i16 raw);

// Deletes, in every layer, the groups left of the first column (up to the first group's
// column + window) where the methionines of percent % of the layers meet. No such column:
// "Warning:initial Met not identified", nothing removed.
void DeleteBeforeFirstConservedMet(f32 percent, u32 window);

// Selects every group left of the first column where `minimum` methionines meet and
// answers that column; -1 (selection cleared) when none does within the window.
i32 SelectFirstConservedMet(u32 minimum, u32 window);

// Moves the residues at the edges of A's gaps by codon similarity with B (at most 20
// passes). Answers 1 when a pass that moved nothing came before the 20th.
u8 FixAmbiguousGapPositionForEvolution(i16 a, i16 b);

// The sequence alignment of the fit without the repairs.
void DoFitRawSequenceForEvolution(i16 layer, i16 ref);

// The script command of that name: takes no action.
void FixAmbiguousGapPosition(i16 a, i16 b);

} // namespace ormex
