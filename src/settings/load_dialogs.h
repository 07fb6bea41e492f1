// Dialogs of the structure loader.
#pragma once
#include "platform/types.h"

namespace ormex {

// Shows and edits gNbNMR2Load, the number of models to load: 0 accepted, 1 cancelled.
i32 DoNMR2LoadDlog();
// The radius dialog (kind 0): gViewSphereRadius, gLastGetRealButtonState and
// gLastGetRealActForAllLayers; 0 accepted (settings stored), 1 cancelled.
u32 GetReal(u8 kind);

} // namespace ormex
