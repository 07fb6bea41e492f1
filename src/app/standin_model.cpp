// Minimal version until the full implementation lands.
#include "app/layer_refs.h"

namespace ormex {

i16 curCenterLayer = 0;
u16 curCenterGroup = 0;
u16 curCenterAtom = 0;

void RebuildViewMenu(i16) {}
void ResizeXtalWindow() {}
void FreeRachaPoints() {}
void CloseLoopTextWindows() {}

} // namespace ormex
