// Side-chain completion as the loop builders and the model builder use it: a rotamer of the
// residue's own letter placed on its backbone.
#pragma once
#include "platform/types.h"

namespace ormex {

// Places a rotamer on the group's side chain; with keepClose the rotamer closest to the
// side-chain atoms the group already holds (atoms with an unknown position not counted) and
// the side-chain-incomplete flag 0x2000 cleared. Returns the best score found, 0 when the
// residue has no rotamer (the group is then unchanged).
i16 CompleteSidechain(i16 layer, u16 group, u8 keepClose);

} // namespace ormex
