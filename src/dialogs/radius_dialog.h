// The radius dialog of the proximity tools: which of four actions to apply to the groups
// found, the radius, and whether to act in all layers.
#pragma once
#include "platform/types.h"

namespace ormex {

constexpr i16 kRadiusDialog = 135;

// Items 4 to 7: radio group, gLastGetRealButtonState = item - 4; item 8: gViewSphereRadius
// (selected at the start); item 10: gLastGetRealActForAllLayers. 0 OK, 1 Cancel.
u32 GetRealDlog(u8 kind);

} // namespace ormex
