// The force-field energy of a rebuilt loop, scored on a prepared scratch copy of its layer so
// that the layer the user sees never changes: the copy gets its terminal groups, hydrogens,
// topology and exclusions once, and each loop scored afterwards only brings the loop's
// coordinates into it and places the hydrogens its move can have changed.
#pragma once
#include "platform/types.h"

namespace ormex {

// The energy terms of a loop's score: Lennard-Jones and Coulomb under the neighbour cut-off,
// of every pair with an atom in the loop's groups (the N-terminal anchor and the loop
// residues, [first, first + span)).
constexpr u16 kLoopEnergyFlags = 0x20 | 0x40 | 0x400;

// Opens the session of one loop list (the loop between first and first + span of the layer):
// a scratch copy of the layer is added as the last layer and prepared for the force field.
// Later LoopEnergyOfLayer calls for that loop use it until CloseLoopEnergySession. False when
// the copy cannot be made or prepared (the calls then score one copy each). A session already
// open is closed first.
bool OpenLoopEnergySession(i16 layer, u16 first, u16 span);
// Removes the session's scratch copy (nothing when none is open).
void CloseLoopEnergySession();
// Whether a session is open for this loop.
bool LoopEnergySessionFor(i16 layer, u16 first, u16 span);

// The force-field energy (kJ/mol) of the loop's groups [first, first + span) with the layer's
// present coordinates, on the open session's copy when it is for this loop, else on a copy
// made and prepared for this call. The layer itself is not changed. 0 when the layer cannot be
// given a force field or the layer table has no room for the copy.
f32 LoopEnergyOfLayer(i16 layer, u16 first, u16 span);

} // namespace ormex
