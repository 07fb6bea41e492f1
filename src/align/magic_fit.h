// The magic fit: a superposition improved without any sequence alignment, by alternating
// the structural alignment of the present superposition with a least-squares fit on the
// residue pairs that lie close.
#pragma once
#include "platform/types.h"

namespace ormex {

// Improves the superposition of mob onto ref: deduces the structural alignment, fits mob on
// the backbones of the pairs within a cut-off (1.5 A, then 0.2 A more each cycle, at most six
// cycles) and stops when the RMS no longer improves by 0.005 A. Answers 0 when done: rms
// receives the RMS of the pairs within 2.75 A and pairs their number (after six cycles
// without convergence rms is the best RMS seen and pairs is left as the caller set it).
// Answers 1 when it failed (same layer, nothing paired, 4 pairs or fewer); the alignment
// columns are then put back except where noted in docs/alignment.md. The last fit stays
// even when its RMS is a little worse than the best one seen. When one hetero group is
// selected in each layer the ligand refinement (DoRefineHetFit) does the work instead.
// Leaves gAlignRefSeq = ref, gSelectMatchingCutoff = 2.75 after a completed fit, the
// selection of both layers on the pairs within the cut-off, gRMS_method as it was.
u16 DoBestMagicFit(i16 ref, i16 mob, f32 *rms, u32 *pairs);

// The flexible refinement of the superposition of one selected hetero group onto another,
// which belongs to the measuring tools: the magic fit calls it through this hook, which the
// measuring subsystem fills. Until then it does nothing.
using RefineHetFitProc = void (*)(i16 layerA, i16 layerB);
void InstallRefineHetFit(RefineHetFitProc proc); // null: back to doing nothing
void DoRefineHetFit(i16 layerA, i16 layerB);

} // namespace ormex
