// Side-chain atom-naming conventions: where two chemically equivalent atoms (or pairs) of
// Asp, Glu, Phe, Tyr, Arg or Val are named against the convention on a torsion angle, their
// coordinates are exchanged so that each name stands for the conventional position.
#pragma once
#include "platform/types.h"

namespace ormex {

// Checks one residue; adds 1 to *fixedCount when it exchanged atoms. Returns 1 when the
// exchange concerns H-bonding atoms (Asp, Glu, Arg), so that the caller refreshes the
// residue's H-bonds, else 0.
u8 CheckNamingConvention(i16 layer, u16 group, u16 *fixedCount);
// Checks every residue of the layer (its H-bond list rebuilt when it had one); 1 when the
// display must be redrawn for atom labels or H-bonds, else 0.
u32 FixNamingConvention(i16 layer, u16 *fixedCount);

} // namespace ormex
