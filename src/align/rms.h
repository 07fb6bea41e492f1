// The root-mean-square distance between the selected groups of two layers.
#pragma once
#include "model/records.h"

namespace ormex {

// RMS in angstrom over the selected groups of A and B paired in order, with the atoms of
// gRMS_method (backbone: N, CA, C, O); terminal pseudo-groups and hetero groups are passed
// over. -1.0 when refused (after a note). Writes "nb atoms involved: ... RMS: ..." into the
// tool window's answer strip when the tool window exists.
f64 RMS(i16 layerA, i16 layerB);
// Sum of squared distances over the side-chain slots (4 on) of two groups, taking for the
// symmetric side chains (D, E, F, Y, R, V) the better of the two namings; count receives
// the atoms compared. Atoms with an unknown position are passed over.
f64 ComputeSidechainRMS(const GroupRecord *a, const GroupRecord *b, u16 slots, u32 *count);

} // namespace ormex
