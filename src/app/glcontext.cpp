// The graphic window's OpenGL drawing and its stereo display: the GL context and off-screen
// image made when GL is switched on and released when it is switched off, Display > Stereo
// View, and the full-screen layout of hardware (shutter-glasses) stereo with the way back
// from it.
//
// Stereo kinds (gStereoTypePrefs, chosen in the stereo dialog): 0 side by side, 3 anaglyph
// (both drawn in any window), 1 above and below (full screen; the monitor splits the frame),
// 2 and 4 quad-buffered (full screen, a GL context with left and right back buffers). The
// quad-buffered kinds ask the platform for a stereo context; a display without one (any X
// server without a stereo visual, Xvfb among them) gets a note, the windows go back to their
// normal layout and the pair is shown side by side instead.
#include "app/glcontext.h"

#include "app/control_panel.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/racha_window.h"
#include "app/text_windows.h"
#include "app/window_records.h"
#include "app/windows.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "core/stereo.h"
#include "model/records.h"
#include "platform/gl_stereo.h"
#include "render/graphic_window.h"
#include "render/scene.h"
#include "render/view_window.h"
#include "settings/settings.h"

namespace ormex {

i16 saveRenderW = 600, saveRenderH = 400, saveGraphicWindleft = 0;

namespace {

constexpr i16 kWindowAlignment = 3; // Window > Alignment, served by the alignment window
constexpr i16 kStereoMenuBarHeight = 29;

// Set by DoCreateGLcontext when a quad-buffered kind asked for a stereo context and the
// display had none (a plain context was made instead).
bool gStereoContextRefused = false;
// The windows are in their hardware-stereo places: only then is there a way back (the
// geometries must not be exchanged twice).
bool gInStereoLayout = false;

// The windows moved between their normal and stereo places while they stay open, and those
// closed across a switch (reopened on the way back when their flag says so).
WindowRecord *const kMovedWindows[] = {&ToolWind, &LayerWind, &XtalWind, &CavityWind};
WindowRecord *const kClosedWindows[] = {&rachaWind, &ControlWind, &AlignWind};

void CloseTextWindows() {
    for (u16 slot = 0; slot < kMaxTextWindows; ++slot)
        if (textWind[slot].window) CloseTextFile(slot);
}

// A record takes its normal geometry (toStereo false) or its stereo one, keeping the other.
// A geometry never set (empty rectangle) leaves the window as it is.
void ExchangeGeometry(WindowRecord &w, bool toStereo) {
    Rect &keep = toStereo ? w.normalRect : w.stereoRect;
    i16 &keepTop = toStereo ? w.normalTop : w.stereoTop;
    const Rect take = toStereo ? w.stereoRect : w.normalRect;
    const i16 takeTop = toStereo ? w.stereoTop : w.normalTop;
    keep = w.content;
    keepTop = w.top;
    if (take.bottom > take.top && take.right > take.left) {
        w.content = take;
        w.top = takeTop;
    }
}

void MoveToRecord(const WindowRecord &w) {
    if (w.window) MoveWindow(w.window, w.left, w.top);
}

void EnterHardwareStereoLayout() {
    CloseTextWindows();
    KillGraphicWindow();
    gSaveLinkToolAndGraphicWind = gLinkToolAndGraphicWind;
    gLinkToolAndGraphicWind = 0;
    saveGraphicWindleft = GraphicWind.left;
    saveRenderW = RenderW;
    saveRenderH = RenderH;
    for (WindowRecord *w : kMovedWindows) {
        ExchangeGeometry(*w, true);
        w->reopen = w->window ? 1 : 0;
        MoveToRecord(*w);
    }
    for (WindowRecord *w : kClosedWindows) {
        ExchangeGeometry(*w, true);
        w->reopen = w->window ? 1 : 0;
        KillWindow(w);
    }
    for (WindowRecord &w : textWind)
        ExchangeGeometry(w, true);
    ExchangeGeometry(GraphicWind, true);
    gStereoType = gStereoTypePrefs;
    GraphicWind.left = 0;
    GraphicWind.top = kStereoMenuBarHeight;
    RenderW = screenWidth;
    RenderH = static_cast<i16>(screenHeight - kStereoMenuBarHeight);
    gStereoContextRefused = false;
    gInStereoLayout = true;
    CreateModelGraficsWindow(static_cast<u16>(RenderW), static_cast<u16>(RenderH));
    gMustRedrawWindow |= 0x146F | kRedrawGraphic;
}

void ResetStereoLayout() {
    gStereoContextRefused = false;
    gInStereoLayout = false;
    saveRenderW = 600;
    saveRenderH = 400;
    saveGraphicWindleft = 0;
}
GlobalResetRegistrar gResetStereoLayout(&ResetStereoLayout, 5);

void ReopenAlignmentWindow() {
    if (const MenuCommand *c = FindMenuCommand(kMenuWindow, kWindowAlignment); c && c->handler)
        c->handler(kWindowAlignment);
}

} // namespace

u32 DoCreateGLcontext(u8 on) {
    gMustRedrawWindow |= kRedrawGraphic;
    if (!on) {
        if (gStereoDisplay && HardwareStereoKind(gStereoType)) SwitchFromHardwareStereo();
        RenderWithGL = 0;
        RenderType = kRenderNone;
        gStereoType = 0;
        if (ctx) DestroyGLContext(ctx);
        ctx = nullptr;
        if (OffScreen) DisposeOffscreenImage(OffScreen);
        OffScreen = nullptr;
        InitRenderer();
        return 0;
    }
    if (OffScreen) DisposeOffscreenImage(OffScreen);
    offscreenRect = Rect{0, 0, RenderH, RenderW};
    OffScreen = NewOffscreenImage(RenderW, RenderH);
    if (!OffScreen) {
        ShowMessageCode("Not enough memory to allocate offscreen: Increase the memory partition "
                        "allocated to Ormex. ",
                        0, 0);
        InitRenderer();
        return 1;
    }
    bool stereoContext = false;
    if (!ctx && GraphicWind.window) {
        if (gStereoDisplay && QuadBufferedStereoKind(gStereoType)) {
            ctx = CreateWindowStereoGLContext(GraphicWind.window);
            stereoContext = ctx != nullptr;
            if (!ctx) gStereoContextRefused = true;
        }
        if (!ctx) ctx = CreateWindowGLContext(GraphicWind.window);
    }
    if (!ctx) {
        ShowMessage("OpenGL initialization problem", 0);
        DisposeOffscreenImage(OffScreen);
        OffScreen = nullptr;
        InitRenderer();
        return 1;
    }
    ForgetStereoHardware();
    // A stereo context is made only on a visual with left and right buffers.
    if (stereoContext) gQuadBuffersAvailable = 1;
    RenderWithGL = 1;
    RenderType = kRenderOpenGL;
    return 0;
}

void SwitchFromHardwareStereo() {
    if (!gInStereoLayout) {
        gStereoDisplay = 0;
        gMustRedrawWindow |= kRedrawGraphic;
        return;
    }
    gInStereoLayout = false;
    CloseTextWindows();
    KillGraphicWindow();
    for (WindowRecord *w : kMovedWindows)
        ExchangeGeometry(*w, false);
    for (WindowRecord *w : kClosedWindows)
        ExchangeGeometry(*w, false);
    for (WindowRecord &w : textWind)
        ExchangeGeometry(w, false);
    ExchangeGeometry(GraphicWind, false);
    RenderW = saveRenderW;
    RenderH = saveRenderH;
    for (WindowRecord *w : kMovedWindows)
        MoveToRecord(*w);
    for (WindowRecord *w : kClosedWindows)
        KillWindow(w);
    const bool layer = LayerInStack(currentControlLayer);
    if (rachaWind.reopen && layer) DrawRacha(currentControlLayer);
    if (ControlWind.reopen && layer) DoShowControlWindow(currentControlLayer);
    if (AlignWind.reopen) ReopenAlignmentWindow();
    gStereoDisplay = 0;
    GraphicWind.left = saveGraphicWindleft;
    gLinkToolAndGraphicWind = gSaveLinkToolAndGraphicWind;
    if (nbLayer >= 0)
        CreateModelGraficsWindow(static_cast<u16>(RenderW), static_cast<u16>(RenderH));
    gMustRedrawWindow |= 0x146F | kRedrawGraphic;
}

void DoStereoView() {
    if (!gStereoDisplay) {
        gStereoDisplay = 1;
        if (!HardwareStereoKind(gStereoTypePrefs)) {
            gStereoType = gStereoTypePrefs;
        } else {
            ShowMessage("** DO NOT FUSE YOUR MONITOR ** Before manually switching your "
                        "CrystalEyes device to stereo, make sure your monitor refresh rate is "
                        "set to 60Hz AND that your monitor supports a 120Hz vertical refresh "
                        "rate.",
                        0);
            EnterHardwareStereoLayout();
            if (gStereoContextRefused) {
                // No stereo buffers here: back to the normal layout, the pair side by side.
                gStereoContextRefused = false;
                ShowMessage("This display has no hardware stereo: the stereo pair is drawn side "
                            "by side.",
                            0);
                SwitchFromHardwareStereo();
                gStereoDisplay = 1;
                gStereoType = 0;
            }
        }
    } else if (HardwareStereoKind(gStereoType)) {
        SwitchFromHardwareStereo();
    } else {
        gStereoDisplay = 0;
    }
    gMustRedrawWindow |= kRedrawGraphic;
}

} // namespace ormex
