// Dialog 154: the display of the current map (EMap[curEmap]).
#pragma once
#include "platform/types.h"

namespace ormex {

// Shows the map's cell, grid and stored block and edits its display; the sub-box typed is
// clamped into the stored block. 0 OK, 1 Cancel (the map untouched).
u16 DoEmapDlog();

} // namespace ormex
