// The alignment window as the idle pass redraws it.
#pragma once
#include "platform/types.h"

namespace ormex {

// Draws the alignment window's columns from..to (0, visibleColumns: the whole window).
void DrawAlignedSeq(i32 from, i32 to);

} // namespace ormex
