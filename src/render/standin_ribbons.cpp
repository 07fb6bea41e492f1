// Minimal version until the ribbons land: no ribbon is drawn and no shape is kept.
#include "render/ribbon_draw.h"

namespace ormex {

void DrawRibbon(i16) {}
void DrawSplines(i16) {}
void DiscardRibbonShapes() {}

} // namespace ormex
