// Least-squares superposition: match (model/superpose.h), the optimal rotation and
// translation that bring one list of points onto another, and DoMatch, the fit of one layer
// onto another on their selected groups. The atom set of every fit and RMS is gRMS_method.
#pragma once
#include "model/geometry.h"
#include "model/superpose.h"
#include "platform/types.h"

namespace ormex {

// The atom set of fits and RMS: 0 CA, 1 backbone (a fit takes N, CA, C; the RMS N, CA, C,
// O), 2 side chain (slots 4 on), 3 all atoms.
extern i16 gRMS_method;
// The reference and moving layers of the fit commands (the two-layer dialog fills them).
extern i16 gRMSlayer1;
extern i16 gRMSlayer2;

// Fits the moving layer onto the reference layer on their selected groups, paired in
// order, with the atoms of gRMS_method, and moves it; the move matrix then holds its whole
// displacement from the loaded coordinates (an earlier fit is undone first). Atoms a group
// lacks, and atoms whose position is unknown in either layer, are left out. Answers 0 when
// fitted; 1 when refused (after a note), or when one hetero group is selected in each layer
// (the ligand superposition FitHet does that fit).
u16 DoMatch(i16 ref, i16 mob);

// The ligand superposition of the measuring tools: superposes the selected hetero group of
// otherLayer onto the selected hetero group of layer. DoMatch calls it through this hook;
// the measuring subsystem installs its routine. Until then it does nothing.
using FitHetProc = void (*)(i16 layer, u16 otherLayer);
void InstallFitHet(FitHetProc proc); // null: back to doing nothing
void FitHet(i16 layer, u16 otherLayer);

} // namespace ormex
