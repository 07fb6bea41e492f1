// Storage of the graphic window's record and drawing state, and its closing.
#include "render/graphic_window.h"

#include "core/reset.h"

namespace ormex {

WindowRecord GraphicWind;
i16 RenderW = 600;
i16 RenderH = 400;
u8 RenderWithGL = 0;
Rect offscreenRect;
Canvas *OffScreen = nullptr;
GLContextRef ctx = nullptr;

void KillGraphicWindow() {
    if (OffScreen) {
        DisposeOffscreenImage(OffScreen);
        OffScreen = nullptr;
    }
    if (ctx) {
        DestroyGLContext(ctx);
        ctx = nullptr;
    }
    RenderWithGL = 0;
    KillWindow(&GraphicWind);
}

void ResetGraphicWindow() {
    GraphicWind = WindowRecord{};
    RenderW = 600;
    RenderH = 400;
    RenderWithGL = 0;
    OffScreen = nullptr;
    ctx = nullptr;
}

namespace {
// With the frame's window records (5), before the factory settings (10) and the first
// geometry the frame gives its windows (55).
GlobalResetRegistrar gResetGraphicWindow(&ResetGraphicWindow, 5);
} // namespace

} // namespace ormex
