// Minimal version until the full implementation lands: the layers window is never open.
#include "app/layers_window.h"

namespace ormex {

void DrawLayerWind() {}
void DoLayerWindClick(i16, i16) {}

} // namespace ormex
