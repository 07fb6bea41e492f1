// Minimal version until the full implementation lands: maps draw no contours.
#include "maps/map_draw.h"

namespace ormex {

u8 EMapDotted = 0;
void DrawEmap(f32) {}

} // namespace ormex
