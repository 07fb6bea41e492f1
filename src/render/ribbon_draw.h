// Ribbons of a layer in the 3D view: the solid ribbon (sections swept along the ribbon
// path, DrawRibbon) and the line ribbon (strandCount spline lines across the ribbon width,
// DrawSplines). The drawing walk calls one of them for every visible layer with layer flag
// 0x400; both draw through the walk's current back end.
#pragma once
#include "platform/types.h"

namespace ormex {

struct RibbonShape;

void DrawRibbon(i16 layer);
void DrawSplines(i16 layer);
// The end of a run of the solid ribbon after its last section s: a 1.5 A extension
// forwards, pointed for helices and strands (s is scaled about its centre).
void FinishPrevGroup(RibbonShape *s, u16 cls);
// Frees the ribbon shape buffers (quit).
void DiscardRibbonShapes();

} // namespace ormex
