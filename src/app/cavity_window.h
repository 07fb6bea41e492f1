// The surfaces and cavities window.
#pragma once
#include "platform/types.h"

namespace ormex {

void DrawCavityWind();
// A click in the cavity window (window coordinates).
void DoCavityWindClick(i16 h, i16 v);

} // namespace ormex
