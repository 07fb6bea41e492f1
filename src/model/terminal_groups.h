// Terminal pseudo-groups: the charged chain ends of the force field as groups of their own,
// an HHT group (two more amine hydrogens) just before the first residue of a chain and an
// OXT group (the second carboxyl oxygen) just after the last residue. They are found by
// position and by their flags (0x80000 HHT, 0x100000 OXT on the pseudo-group; 0x200000,
// 0x400000 on the residue that owns it).
#pragma once
#include "platform/types.h"

namespace ormex {

// Adds an HHT group before every chain start (an amino acid not bonded to the previous
// group, not a proline) that lacks one; 0 done, 1 when the group tables cannot grow (the
// groups added until then stay).
u32 DoAddNH3(i16 layer);
// Adds an OXT group after every chain end (an amino acid not bonded to the next group) that
// lacks one; 0 or 1 as DoAddNH3.
u32 DoAddOXT(i16 layer);
// Builds the OXT group at index group for the residue at group - 1; the caller has made room
// in both pointer tables and left the slot free. 0 done, -1 out of memory.
i32 DoAddOXTinGroup(i16 layer, u16 group);
// Puts every pseudo-group atom of the layer back in place from its residue's backbone.
void UpdateOXTandHHTpositions(i16 layer);

} // namespace ormex
