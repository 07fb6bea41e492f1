// Minimal version until the full implementation lands: the map window is never open.
#include "app/map_window.h"

namespace ormex {

void DrawXtalWind() {}
void DoXtalWindClick(i16, i16) {}
void ResizeXtalWindow() {}
void CreateXtalWindow() {}

} // namespace ormex
