// The running mutation's and bond rotation's scores in the tool window's message strip,
// and the bond-rotation drag.
#pragma once
#include "modelling/tools_state.h"
#include "platform/types.h"

namespace ormex {

// Writes the running mutation's score into the message strip; nothing when none runs.
void DoShowMutationScore();
// Writes the running bond rotation's score into the message strip; nothing when none runs.
void DoShowTorsionScore();
// A drag in the graphic window while a bond rotation holds an amino acid: with the keys
// held (DoGetKey bits) chooses the torsion and follows the pointer; true when it took the drag.
bool TryTorsionDrag(i32 keys);

} // namespace ormex
