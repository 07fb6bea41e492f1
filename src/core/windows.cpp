// Storage of the window records and the operations that close windows and forget them.
#include "core/windows.h"

#include <cstring>

#include "core/progress.h"
#include "core/reset.h"
#include "settings/settings.h"

namespace ormex {

WindowRecord GraphicWind;
WindowRecord ToolWind;
WindowRecord ControlWind;
WindowRecord AlignWind;
WindowRecord LayerWind;
WindowRecord rachaWind;
WindowRecord XtalWind;
WindowRecord CavityWind;
WindowRecord PlotWind;
WindowRecord textWind[kMaxTextWindows];
u32 gLayerWindowLineHeight = 12;

i16 RenderW = 600;
i16 RenderH = 400;
u8 RenderWithGL = 0;
Rect offscreenRect;
Canvas *OffScreen = nullptr;
GLContextRef ctx = nullptr;
i16 screenWidth = 1024;
i16 screenHeight = 768;
GraphicZoomState gGraphicWindowZoomed;

bool InHardwareStereo() {
    // Both conditions are needed: stereo display switched on, and type 1 chosen for it.
    return gStereoDisplay && gStereoType == 1;
}

u32 KillWindow(WindowRecord *record) {
    if (!record || !record->window) return 0;
    DisposeWindow(record->window); // its scroll bars go with it
    // LookForTextWindControl compares stored references, so scroll bars that went with the window
    // must not stay in the record.
    record->window = nullptr;
    record->hScrollBar = nullptr;
    record->vScrollBar = nullptr;
    return 0;
}

void KillGraphicWindow() {
    // The image and the context are each tested on their own, since either can exist without the
    // other; both go before the window is closed.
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

void ResetWindowRecords() {
    // Nothing is disposed of here, the references are only forgotten; whatever must be released
    // has to be closed before this call.
    WindowRecord *all[] = {&GraphicWind, &ToolWind, &ControlWind, &AlignWind, &LayerWind,
                           &rachaWind,   &XtalWind, &CavityWind,  &PlotWind};
    for (WindowRecord *r : all)
        *r = WindowRecord{};
    for (WindowRecord &r : textWind)
        r = WindowRecord{};
    // The cast limits the assignment to the WindowRecord part of ProgressBar; anything else it
    // holds keeps its value.
    static_cast<WindowRecord &>(ProgressBar) = WindowRecord{};
    RenderW = 600;
    RenderH = 400;
    RenderWithGL = 0;
    OffScreen = nullptr;
    ctx = nullptr;
    gGraphicWindowZoomed = GraphicZoomState{};
    gLayerWindowLineHeight = 12;
    // A provisional place: InitWindowGeometry, when it runs afterwards, moves the tool window to
    // left 20.
    ToolWind.top = 40;
    ToolWind.left = 4;
}

void MarkScrollBarsAbsent() {
    WindowRecord *all[] = {&GraphicWind, &ToolWind, &ControlWind, &AlignWind, &LayerWind,
                           &rachaWind,   &XtalWind, &CavityWind,  &PlotWind,  &ProgressBar};
    for (WindowRecord *r : all)
        r->hScrollBar = r->vScrollBar = nullptr;
    for (WindowRecord &r : textWind)
        r.hScrollBar = r.vScrollBar = nullptr;
}

WindowRecord *RecordOfWindow(WindowRef window) {
    // Closed records hold a null window, so without this test a null argument would match the
    // first closed one.
    if (!window) return nullptr;
    WindowRecord *all[] = {&GraphicWind, &ToolWind, &ControlWind, &AlignWind, &LayerWind,
                           &rachaWind,   &XtalWind, &CavityWind,  &PlotWind,  &ProgressBar};
    for (WindowRecord *r : all)
        if (r->window == window) return r;
    for (WindowRecord &r : textWind)
        if (r.window == window) return &r;
    return nullptr;
}

u32 LookForTextWind(WindowRef window) {
    // A null window would match the first free slot; 9999 lies outside the slots 0 to 15, so
    // callers must test for it before indexing textWind.
    if (!window) return 9999;
    for (u32 i = 0; i < kMaxTextWindows; ++i)
        if (textWind[i].window == window) return i;
    return 9999;
}

u32 LookForTextWindControl(ControlRef control) {
    // A slot without scroll bars holds null in both fields and would match a null control.
    if (!control) return 9999;
    for (u32 i = 0; i < kMaxTextWindows; ++i)
        if (textWind[i].vScrollBar == control || textWind[i].hScrollBar == control) return i;
    return 9999;
}

namespace {
// Sets the normal and the stereo geometry of one record. The rectangles start at 0, 0 and carry
// only a size, while top, left and stereoTop are screen positions; normalRect and normalTop are
// left as they are.
void SetFirstGeometry(WindowRecord &w, i32 top, i32 left, i32 width, i32 height, i32 stereoTop,
                      i32 stereoWidth, i32 stereoHeight) {
    w.top = static_cast<i16>(top);
    w.left = static_cast<i16>(left);
    w.content = Rect{0, 0, static_cast<i16>(height), static_cast<i16>(width)};
    w.stereoTop = static_cast<i16>(stereoTop);
    w.stereoRect = Rect{0, 0, static_cast<i16>(stereoHeight), static_cast<i16>(stereoWidth)};
}

} // namespace

void InitWindowGeometry() {
    const i32 sw = screenWidth, sh = screenHeight;
    // A 1024 by 768 screen gives a drawing area of 739 by 568; the width never goes below 200, the
    // height has no such floor.
    RenderW = static_cast<i16>(sw - 285 < 200 ? 200 : sw - 285);
    RenderH = static_cast<i16>(sh - 200);
    SetFirstGeometry(ToolWind, 40, 20, 640, 55, 40, 640, 55);
    SetFirstGeometry(GraphicWind, 115, 20, RenderW, RenderH, 32, RenderW, RenderH);
    std::strcpy(GraphicWind.name, "untitled");
    SetFirstGeometry(ControlWind, 40, sw - 235, 185, sh - 100, 40, 185, sh / 2 - 50);
    // The stereo plot is a square that fits half the screen height, at most 300: a height of 768
    // gives 334, cut to 300, and a height of 600 gives 250.
    const i32 rama = sh / 2 - 50 < 300 ? sh / 2 - 50 : 300;
    SetFirstGeometry(rachaWind, 40, 32, 300, 300, 40, rama, rama);
    // The integer division rounds the width down to a multiple of 10: 1024 - 205 = 819 becomes
    // 810.
    const i32 alignWidth = (sw - 205) / 10 * 10;
    SetFirstGeometry(AlignWind, sh - 100, 4, alignWidth, 0, sh / 2 - 100, alignWidth, 0);
    // Text windows are staggered by 16 pixels each way, so slot 3 opens at top 88, left 58; in
    // stereo they all share top 40.
    for (int i = 0; i < kMaxTextWindows; ++i)
        SetFirstGeometry(textWind[i], 40 + 16 * i, 10 + 16 * i, 50, sh - 100, 40, 50, sh - 100);
    SetFirstGeometry(LayerWind, 40, sw - 470, 250, 60, 40, 250, 60);
    SetFirstGeometry(XtalWind, 60, sw - 420, 250, 60, 60, 250, 60);
    SetFirstGeometry(CavityWind, 80, sw - 380, 250, 60, 60, 250, 60);
}

namespace {
// The window geometry comes back after the window records were emptied (priority 5) and
// the settings reset (10).
GlobalResetRegistrar gResetWindowGeometry(&InitWindowGeometry, 55);
} // namespace

} // namespace ormex
