// Storage of the deferred-redraw state.
#include "core/redraw.h"

namespace ormex {

u32 gMustRedrawWindow = 0;
u32 gBusy = 0;
i16 gRedrawControlWhichLayer = 0;
u16 gRedrawControlWhichGroup = 65535;
u16 gMustRedrawWhichText = 0;

namespace {
// Constant-initialised, so that the frame's installation while the program's statics are
// constructed is never overwritten.
using DrawNowFn = void (*)(u32);
constinit DrawNowFn gRedrawNow = nullptr;
} // namespace

void RedrawNow(u32 bits) {
    gMustRedrawWindow |= bits;
    if (gRedrawNow) gRedrawNow(bits);
}

void InstallRedrawNow(void (*draw)(u32 bits)) {
    gRedrawNow = draw;
}

} // namespace ormex
