// Ribbons of a layer in the 3D view: solid ribbons and line ribbons.
#pragma once
#include "platform/types.h"

namespace ormex {

void DrawRibbon(i16 layer);
void DrawSplines(i16 layer);
// Frees the ribbon shape buffers (quit).
void DiscardRibbonShapes();

} // namespace ormex
