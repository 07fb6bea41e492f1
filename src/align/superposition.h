// Superposition and the alignment of superposed layers as the result lists of the text
// windows use them: least-squares fit, RMS, alignment columns, the structural alignment of
// a superposed pair and the selection of matching residues.
#pragma once
#include "platform/types.h"

namespace ormex {

// The reference and moving layers of a fit or an RMS.
extern i16 gRMSlayer1;
extern i16 gRMSlayer2;
// The atoms a fit or an RMS takes: 0 CA, 1 backbone, 2 side chain, 3 all atoms.
extern u16 gRMS_method;

// Fits the moving layer onto the reference on their selected groups: 0 done.
i16 DoMatch(i16 reference, i16 moving);
// RMS of the selected groups of the two layers (shown by the operation).
f64 RMS(i16 layer1, i16 layer2);
// Every group of the layer back to no alignment column.
void ResetAlignPos(i16 layer);
// The alignment of two superposed layers from their residues' positions.
void DeduceStructuralAlignment(i16 reference, i16 moving);
// Selects the residues of the two layers whose aligned partners lie close.
void DoSelectMatching(i16 reference, i16 moving);
// The order of the layers in the alignment window.
void UpdateDrawOrder();

} // namespace ormex
