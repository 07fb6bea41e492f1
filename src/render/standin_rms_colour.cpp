// Minimal version until the graded colour schemes land: the colours stay as they are.
#include "render/rms_colour.h"

namespace ormex {

void ColorByRMS(i16) {}

} // namespace ormex
