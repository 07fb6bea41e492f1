// One atom picked on screen: what the pick tools hand to the operations they drive.
#pragma once
#include "platform/types.h"

namespace ormex {

// Atom slot of a pick that is an entry of the layer's hydrogen table.
constexpr u16 kPickedHydrogen = 65535;

struct PickRecord {
    i16 layer = 0;
    f64 x = 0, y = 0, z = 0; // the atom's position when it was picked (a hydrogen's own)
    u16 group = 0;           // group index; for a hydrogen, its parent group
    u16 atom = 0;            // atom slot, or kPickedHydrogen
};

// The heavy atom a pick stands for: its own slot, or for a picked hydrogen the slot of the
// atom it is attached to (0 when the hydrogen is no longer in the table).
u16 PickedHeavyAtom(const PickRecord &pick);

} // namespace ormex
