// The interactive modelling tools the tool palette starts: the mutation tool (pick code 7)
// and the bond-rotation tool (pick code 8), and the mutation of selected nucleotides.
#pragma once
#include "platform/types.h"

namespace ormex {

// With a mutation pending and acceptPending set: asks whether to keep or cancel it;
// otherwise starts picking the residue to mutate.
void DoMutate(u8 acceptPending, i16 rotamer);
// With a bond rotation pending: asks whether to keep or cancel it; otherwise starts
// picking the bond.
void DoRotateBond();
// Mutates the selected nucleotides of a layer to the bases the user types.
void DoMutateSelection(u16 layer);

} // namespace ormex
