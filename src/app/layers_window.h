// The layers information window.
#pragma once
#include "platform/types.h"

namespace ormex {

void DrawLayerWind();
// A click in the layers window (window coordinates).
void DoLayerWindClick(i16 h, i16 v);

} // namespace ormex
