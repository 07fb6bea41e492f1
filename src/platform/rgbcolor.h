// The program's RGB colour: three unsigned 16-bit channels, 0 to 65535 each.
#pragma once
#include "platform/types.h"

namespace ormex {

struct RGBColor {
    u16 red;
    u16 green;
    u16 blue;
};

inline bool operator==(const RGBColor &a, const RGBColor &b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

} // namespace ormex
