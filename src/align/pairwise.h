// Pairwise sequence alignment of two layers with SIM: the aligned residues become the
// selections of both layers; a structure is then fitted onto the first layer, a raw
// sequence (the modelling target) takes the columns of the residues it is aligned to.
#pragma once
#include "platform/types.h"

namespace ormex {

// Aligns mob onto ref, chain by chain when mob is the raw-sequence layer, and selects the
// blocks of the best local alignment (all of them for block -1, else only that one) in
// both layers; fits a structure mob onto them (backbone at most) or gives a raw mob the
// columns of its partners. *nbBlocks receives the block count of the last chain aligned.
// Esc or a quit signal stops the alignment (a poll a row of the engine's passes): nothing
// more is fitted or transferred, no note is shown, and AlignSeqStopped says so until the
// next call.
void AlignSeq(i16 ref, i16 mob, i16 block, u16 *nbBlocks);
bool AlignSeqStopped();
// Re-aligns the first selected stretch of each layer and keeps the rest of their
// alignment; a raw-sequence layer takes the new columns.
void AlignSubSeq(i16 ref, u16 layer);

} // namespace ormex
