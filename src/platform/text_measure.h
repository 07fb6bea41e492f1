// A canvas for measuring text in a given font, for layouts computed before anything draws.
#pragma once
#include "platform/canvas.h"

namespace ormex {

// A canvas for measuring text (StringWidth, CharWidth) in a font, size and face, plain by
// default. Nothing draws on it, so it holds no pixels.
Canvas TextMeasure(u16 family, i16 size, u16 style = kPlainStyle);

} // namespace ormex
