// The colour model as the 3D view uses it: the colour tables (settings/colors.h), the
// group colour slots (model/group_colors.h) and the rebuild of every colour index.
#pragma once
#include "model/group_colors.h"
#include "settings/colors.h"

namespace ormex {

// Rebuilds every colour index from the RGB settings (fixed colours, label and stereo colours,
// named colours, element colours of periodicTable), then GL_init when drawing with OpenGL.
void InitIndexedColors();

} // namespace ormex
