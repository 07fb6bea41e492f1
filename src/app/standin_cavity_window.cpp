// Minimal version until the full implementation lands: the cavity window is never open.
#include "app/cavity_window.h"

namespace ormex {

void DrawCavityWind() {}
void DoCavityWindClick(i16, i16) {}

} // namespace ormex
