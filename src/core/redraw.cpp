// Storage of the deferred-redraw state.
#include "core/redraw.h"

namespace ormex {

u32 gMustRedrawWindow = 0;
u32 gBusy = 0;
i16 gRedrawControlWhichLayer = 0;
u16 gRedrawControlWhichGroup = 65535;
u16 gMustRedrawWhichText = 0;

} // namespace ormex
