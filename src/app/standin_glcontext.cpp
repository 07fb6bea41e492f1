// Minimal version until the full implementation lands: the graphic window gets its GL
// context and off-screen image, with no stereo handling.
#include "app/glcontext.h"

#include "app/windows.h"
#include "core/alerts.h"
#include "core/redraw.h"

namespace ormex {

u32 DoCreateGLcontext(u8 on) {
    gMustRedrawWindow |= kRedrawGraphic;
    if (!on) {
        if (ctx) DestroyGLContext(ctx);
        ctx = nullptr;
        RenderWithGL = 0;
        return 0;
    }
    if (!OffScreen) {
        offscreenRect = Rect{0, 0, RenderH, RenderW};
        OffScreen = NewOffscreenImage(RenderW, RenderH);
    }
    if (!ctx && GraphicWind.window) ctx = CreateWindowGLContext(GraphicWind.window);
    if (!ctx) {
        ShowMessage("OpenGL initialization problem", 0);
        return 1;
    }
    RenderWithGL = 1;
    return 0;
}

void SwitchFromHardwareStereo() {}

} // namespace ormex
