// Renaming the chain and renumbering the residues of a layer's selected groups.
#pragma once
#include "platform/types.h"

namespace ormex {

// Every selected group of the layer gets chain c.
void RenameChain(i16 layer, u8 chain);
// Renumbers the first run of consecutive selected groups: with relative 0 they get start,
// start + 1, ... (values above 9999 written as 9999); otherwise each number becomes start
// (a signed amount in 16 bits) plus its present value, a negative number written as such.
// The number text is written "%-4d". Refused, with a message naming
// the clash and nothing changed, when two residues of the layer (terminal pseudo-groups
// apart) would share chain, number and insertion code; true when renumbered.
bool RenumberGroups(i16 layer, u16 start, u8 relative);

} // namespace ormex
