// The tool palette of the tool window.
#pragma once
#include "platform/types.h"

namespace ormex {

// Draws the tool palette and the message strip of the tool window.
void DisplayTools();
// A click at h in the tool area of the tool window.
void DoClickInToolArea(i16 h);

} // namespace ormex
