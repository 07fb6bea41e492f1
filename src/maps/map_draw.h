// Contouring of the density maps into the 3D view.
// Minimal version until the full implementation lands.
#pragma once
#include "platform/types.h"

namespace ormex {

// The contour lines of the map in slot curEmap at the given level are drawn dotted.
extern u8 EMapDotted;
// Contours the map in slot curEmap at an absolute level through the current back end.
void DrawEmap(f32 level);

} // namespace ormex
