// Selection by secondary structure (it can assign the secondary structure first).
#pragma once
#include "platform/types.h"

namespace ormex {

// Groups whose flags hold any bit of ssMask (0x400 helix, 0x800 strand, 0x1000 third class,
// 0x1C00 any); with redetect != 0 each layer's secondary structure is assigned again first
// (DetectSS). add as for the property selections.
void SelectSS(i16 fromLayer, i16 toLayer, u32 ssMask, u8 add, u8 redetect);

} // namespace ormex
