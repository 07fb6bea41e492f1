// The graphic window's OpenGL drawing: its GL context and off-screen image, made when GL is
// switched on and the context destroyed when it is switched off. Hardware stereo is not
// handled yet, so there is nothing to switch back from.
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
