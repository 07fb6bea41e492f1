// Minimal version until the colouring by B-factor lands: nothing is coloured, the views are
// redrawn.
#include "render/bfactor_colour.h"

#include "core/redraw.h"

namespace ormex {

void ColorByBfactor(i16, i16) { gMustRedrawWindow |= 0x6F; }  // the model views

} // namespace ormex
