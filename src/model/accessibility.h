// Relative solvent accessibility of groups, by counting sample points on the probe-grown
// sphere of each atom that no neighbouring atom covers (probe 1.4 A, 107 points per atom).
#pragma once
#include "platform/types.h"

namespace ormex {

constexpr f64 kAccessProbe = 1.4;
constexpr int kAccessPointsPerAtom = 107;

// Accessible sample points of a fully exposed residue, by kind letter; 0 for others.
f64 AccessReference(u8 kind);
// The 107 unit-sphere directions (cos phi cos theta, sin phi, cos phi sin theta) sampled per
// atom: 9 rings from -90 to +70 degrees, the pole +90 not sampled.
const f64 (*AccessSphereDirections())[3];

// Relative accessibility of one group: accessible points over the reference value of its
// letter for a standard amino acid (may exceed 1), over the points its own atoms leave free
// for any other group; -1.0 when group is not below the group count. Marks the groups near
// it with 0x4000 (the saved-selection bit is used as the neighbour mark).
f32 ComputeAccessForGroup(i16 layer, u16 group);
// Accessibility of every group; returns the sum. Unless silent: colour != 0 writes the value
// ramp of the accessibility (x 1.33333333 for amino acids) into the target slot; colour = 0
// selects the groups at or above gPercentAccessibleCutoff percent and clears the others.
f32 SelectAccessible(i16 layer, u8 colour, u8 silent);

} // namespace ormex
