// Window records, the graphic window (3D view) and the tool window.
#include "app/windows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/glcontext.h"
#include "app/redraw.h"
#include "app/side_windows.h"
#include "app/typeahead.h"
#include "model/records.h"
#include "render/view_motion.h"
#include "settings/alerts.h"
#include "settings/progress.h"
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

i16 RenderW = 600;
i16 RenderH = 400;
u8 RenderWithGL = 0;
Rect offscreenRect;
Canvas* OffScreen = nullptr;
GLContextRef ctx = nullptr;
i16 screenWidth = 1024;
i16 screenHeight = 768;
GraphicZoomState gGraphicWindowZoomed;

namespace {
constexpr i16 kScrollBarWidth = 15;
constexpr i16 kMinGraphicSize = 200;
constexpr i16 kToolWidth = 640;
constexpr i16 kToolHeight = 55;
constexpr u32 kZoomBusyBit = 0x10;
} // namespace

bool InHardwareStereo() { return gStereoDisplay && gStereoType == 1; }

u32 KillWindow(WindowRecord* record) {
    if (!record || !record->window) return 0;
    DisposeWindow(record->window);  // its scroll bars go with it
    record->window = nullptr;
    record->hScrollBar = nullptr;
    record->vScrollBar = nullptr;
    return 0;
}

GraphicWindowGeometry ComputeGraphicWindowGeometry(u16 width, u16 height, bool linked,
                                                   const WindowRecord& tool,
                                                   const WindowRecord& graphic, i16 scrW,
                                                   i16 scrH) {
    GraphicWindowGeometry g;
    i32 w = std::max<i32>(width, kMinGraphicSize);
    i32 h = std::max<i32>(height, kMinGraphicSize);
    i32 maxH;
    if (linked) {
        g.left = tool.left;
        g.top = static_cast<i16>(tool.top + tool.content.bottom + 20);
        maxH = scrH - 90;
    } else {
        g.left = graphic.left;
        g.top = graphic.top;
        maxH = scrH - 30;
    }
    if (w > scrW) {
        w = scrW;
        g.hScroll = true;
    }
    if (h > maxH) {
        h = maxH;
        g.vScroll = true;
    }
    g.content = Rect{0, 0, static_cast<i16>(h), static_cast<i16>(w)};
    return g;
}

void CreateModelGraficsWindow(u16 width, u16 height) {
    const GraphicWindowGeometry g = ComputeGraphicWindowGeometry(
        width, height, gLinkToolAndGraphicWind != 0, ToolWind, GraphicWind, screenWidth, screenHeight);
    GraphicWind.content = g.content;
    GraphicWind.top = g.top;
    GraphicWind.left = g.left;
    const i16 right = g.content.right, bottom = g.content.bottom;
    WindowSpec desc;
    desc.title = "";
    desc.bounds = Rect{g.top, g.left, static_cast<i16>(g.top + bottom + (g.hScroll ? kScrollBarWidth : 0)),
                       static_cast<i16>(g.left + right + (g.vScroll ? kScrollBarWidth : 0))};
    desc.style = kDocumentWindow;
    desc.closeBox = true;
    desc.zoomBox = true;
    desc.growBox = true;
    desc.visible = false;
    desc.openGL = true;
    desc.inFront = true;
    GraphicWind.window = NewWindow(desc);
    if (!GraphicWind.window) return;
    SetWindowSizeLimits(GraphicWind.window, kMinGraphicSize, kMinGraphicSize,
                        static_cast<i16>(screenWidth - kScrollBarWidth),
                        static_cast<i16>(screenHeight - kScrollBarWidth));
    // The bars give, in percent, how far the window looks into the larger 3D image.
    if (g.vScroll)
        GraphicWind.vScrollBar = NewControl(
            GraphicWind.window, Rect{0, right, static_cast<i16>(bottom), static_cast<i16>(right + kScrollBarWidth)},
            "", 0, 0, 100, kScrollBarControl);
    if (g.hScroll)
        GraphicWind.hScrollBar = NewControl(
            GraphicWind.window, Rect{bottom, 0, static_cast<i16>(bottom + kScrollBarWidth), right},
            "", 0, 0, 100, kScrollBarControl);
    ShowWindow(GraphicWind.window);
    RenderWithGL = 0;
    DoCreateGLcontext(1);
    AdjustView();
    UpdateWindName();
    gMustRedrawWindow |= kRedrawGraphic;
}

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

u32 CreateToolWindow() {
    if (ToolWind.window) return 0;
    ToolWind.content = Rect{0, 0, kToolHeight, kToolWidth};
    WindowSpec desc;
    desc.title = "Ormex";
    desc.bounds = Rect{ToolWind.top, ToolWind.left, static_cast<i16>(ToolWind.top + kToolHeight),
                       static_cast<i16>(ToolWind.left + kToolWidth)};
    desc.style = kDocumentWindow;
    desc.closeBox = true;
    desc.visible = true;
    desc.inFront = true;
    ToolWind.window = NewWindow(desc);
    if (!ToolWind.window) return 1;
    gMustRedrawWindow |= kRedrawToolPalette | kRedrawCommunication;
    return 0;
}

void ZoomGraphicWind() {
    if (gStereoDisplay && gStereoType == 1) return;
    GraphicZoomState& z = gGraphicWindowZoomed;
    const bool linked = gLinkToolAndGraphicWind != 0;
    gBusy |= kZoomBusyBit;
    KillGraphicWindow();
    if (z.zoomed) {
        RenderW = z.savedRenderW;
        RenderH = z.savedRenderH;
        z.zoomed = 0;
        if (linked) {
            ToolWind.left = z.savedToolLeft;
            ToolWind.top = z.savedToolTop;
            ToolWind.content.right = std::max<i16>(RenderW, kToolWidth);
            if (ToolWind.window) {
                SizeWindow(ToolWind.window, ToolWind.content.right, ToolWind.content.bottom);
                MoveWindow(ToolWind.window, ToolWind.left, ToolWind.top);
            }
        } else {
            GraphicWind.left = z.savedGraphicLeft;
            GraphicWind.top = z.savedGraphicTop;
        }
    } else {
        z.savedRenderW = RenderW;
        z.savedRenderH = RenderH;
        z.zoomed = 1;
        RenderW = screenWidth;
        if (linked) {
            RenderH = static_cast<i16>(screenHeight - 90);
            z.savedToolLeft = ToolWind.left;
            z.savedToolTop = ToolWind.top;
            ToolWind.left = 0;
            ToolWind.top = 18;
            if (ToolWind.window) MoveWindow(ToolWind.window, ToolWind.left, ToolWind.top);
        } else {
            RenderH = static_cast<i16>(screenHeight - 32);
            z.savedGraphicLeft = GraphicWind.left;
            z.savedGraphicTop = GraphicWind.top;
            GraphicWind.left = 0;
            GraphicWind.top = 32;
        }
    }
    if (AnyLayerLoaded()) CreateModelGraficsWindow(static_cast<u16>(RenderW), static_cast<u16>(RenderH));
    gBusy &= ~kZoomBusyBit;
}

void MakeGraphicWindowTitle(const char* name, i16 renderW, i16 renderH, char* out, size_t outSize) {
    std::string n = name ? name : "";
    const size_t len = n.size();
    if (len > 5) {
        if (n[len - 5] == '.')
            n.resize(len - 5);
        else if (n[len - 4] == '.')
            n.resize(len - 4);
    }
    std::snprintf(out, outSize, "%s  (%d x %d )", n.c_str(), renderW, renderH);
}

void UpdateWindName() {
    if (!GraphicWind.window) return;
    char title[1100];
    MakeGraphicWindowTitle(GraphicWind.name, RenderW, RenderH, title, sizeof title);
    SetWTitle(GraphicWind.window, title);
}

u32 PDBpreview() {
    if (!GraphicWind.window || !AnyLayerLoaded() || LastLayerIsEmpty()) return 1;
    SetCursorShape(kWatchCursor);
    if (RenderWithGL) GLRender();
    SetCursorShape(kArrowCursor);
    return 0;
}

Rect SourceRectFor(const Rect& content, i32 hValue, i32 vValue, i16 renderW, i16 renderH) {
    Rect r{0, 0, renderH, renderW};
    const i16 ch = content.bottom - content.top;
    const i16 cw = content.right - content.left;
    if (vValue >= 0) {
        r.top = static_cast<i16>(std::floor(vValue / 100.0 * (renderH - ch)));
        r.bottom = static_cast<i16>(r.top + ch);
    }
    if (hValue >= 0) {
        r.left = static_cast<i16>(std::floor(hValue / 100.0 * (renderW - cw)));
        r.right = static_cast<i16>(r.left + cw);
    }
    return r;
}

void CalculateSourceRect(const WindowRecord* record, i16 renderW, i16 renderH, Rect* out) {
    if (!record || !out) return;
    const i32 h = record->hScrollBar ? GetControlValue(record->hScrollBar) : -1;
    const i32 v = record->vScrollBar ? GetControlValue(record->vScrollBar) : -1;
    *out = SourceRectFor(record->content, h, v, renderW, renderH);
}

void DrawSizeBox(u16 h, u16 v) {
    if (!GraphicWind.window) return;
    Canvas* c = GetWindowCanvas(GraphicWind.window);
    if (!c) return;
    const i16 x = static_cast<i16>(h), y = static_cast<i16>(v);
    c->PenNormal();
    c->SetForeColor(RGBColor{0xD000, 0xD000, 0xD000});
    c->PaintRect(Rect{y, x, static_cast<i16>(y + 15), static_cast<i16>(x + 15)});
    c->SetForeColor(RGBColor{0, 0, 0});
    c->MoveTo(x, static_cast<i16>(y + 14));
    c->LineTo(x, y);
    c->LineTo(static_cast<i16>(x + 14), y);
    c->FrameRect(Rect{static_cast<i16>(y + 3), static_cast<i16>(x + 3), static_cast<i16>(y + 8),
                      static_cast<i16>(x + 8)});
    c->MoveTo(static_cast<i16>(x + 8), static_cast<i16>(y + 5));
    c->LineTo(static_cast<i16>(x + 11), static_cast<i16>(y + 5));
    c->LineTo(static_cast<i16>(x + 11), static_cast<i16>(y + 11));
    c->LineTo(static_cast<i16>(x + 5), static_cast<i16>(y + 11));
    c->LineTo(static_cast<i16>(x + 5), static_cast<i16>(y + 8));
}

void Refresh() {
    if (!GraphicWind.window || !OffScreen) return;
    Rect src;
    CalculateSourceRect(&GraphicWind, RenderW, RenderH, &src);
    if (GraphicWind.hScrollBar) HiliteControl(GraphicWind.hScrollBar, 0);
    if (GraphicWind.vScrollBar) HiliteControl(GraphicWind.vScrollBar, 0);
    if (GraphicWind.vScrollBar || GraphicWind.hScrollBar) {
        const u16 h = static_cast<u16>(GraphicWind.content.right);
        const u16 v = static_cast<u16>(GraphicWind.content.bottom);
        DrawSizeBox(h, GraphicWind.hScrollBar ? v : static_cast<u16>(v - 15));
    }
    if (Canvas* c = GetWindowCanvas(GraphicWind.window)) c->CopyBits(*OffScreen, src, GraphicWind.content);
}

void BlankGraphicWind() {
    if (!GraphicWind.window) return;
    if (Canvas* c = GetWindowCanvas(GraphicWind.window)) c->FillRect(GraphicWind.content, Q3DbgColor);
}

u32 InitRenderer() {
    if (OffScreen) return 0;
    offscreenRect = Rect{0, 0, RenderH, RenderW};
    OffScreen = NewOffscreenImage(RenderW, RenderH);
    if (!OffScreen) {
        char text[256];
        MyGetIndString(text, 10);
        ShowMessageCode(text, -108, 0);
        return 1;
    }
    return 0;
}

void DrawSplash() {
    WindowSpec desc;
    desc.title = "";
    const i16 w = 360, h = 160;
    desc.bounds = Rect{static_cast<i16>((screenHeight - h) / 3), static_cast<i16>((screenWidth - w) / 2),
                       static_cast<i16>((screenHeight - h) / 3 + h), static_cast<i16>((screenWidth + w) / 2)};
    desc.style = kPlainWindow;
    desc.closeBox = false;
    desc.visible = true;
    WindowRef splash = NewWindow(desc);
    if (!splash) return;
    if (Canvas* c = GetWindowCanvas(splash)) {
        c->EraseRect(Rect{0, 0, h, w});
        c->TextFont(kSansFont);
        c->TextSize(12);
        c->TextFace(kBoldStyle);
        c->MoveTo(20, 40);
        c->DrawString("Ormex");
        c->TextFace(kPlainStyle);
        c->MoveTo(20, 70);
        c->DrawString("Viewing, analysing and modelling 3D structures");
    }
    Delay(120);
    const Point start = GetGlobalMouse();
    EventRecord e;
    while (true) {
        if (EventAvail(EventMask(kKeyDown), &e)) break;
        const Point now = GetGlobalMouse();
        if (!(now == start)) break;
        WaitNextEvent(0, &e, 6);
        if (IsHeadless()) break;  // nothing moves the pointer in a scripted run
    }
    DisposeWindow(splash);
}


void RemoveIt(Canvas** world) {
    if (!world || !*world) return;
    DisposeOffscreenImage(*world);
    *world = nullptr;
}

i32 GetRowBytes(const Canvas* world) { return world ? (world->RowBytes() & 0x7FFFFFFF) : 0; }

u32* GetBaseAddress(Canvas* world) { return world ? world->BaseAddress() : nullptr; }

void UpdateShowRibbonFlag(i16 layer) {
    if (layer < 0 || layer >= kMaxLayers) return;
    LayerRecord& L = PDB[layer];
    bool ribbon = false;
    for (u16 g = 0; L.groups && g < L.nbGroups && !ribbon; ++g)
        ribbon = L.groups[g] && (L.groups[g]->flags & kGroupRibbon);
    if (ribbon)
        L.flags |= kLayerRibbon;
    else
        L.flags &= ~static_cast<u32>(kLayerRibbon);
}

void ResetWindowRecords() {
    WindowRecord* all[] = {&GraphicWind, &ToolWind, &ControlWind, &AlignWind, &LayerWind,
                           &rachaWind,  &XtalWind, &CavityWind,  &PlotWind};
    for (WindowRecord* r : all) *r = WindowRecord{};
    for (WindowRecord& r : textWind) r = WindowRecord{};
    static_cast<WindowRecord&>(ProgressBar) = WindowRecord{};
    RenderW = 600;
    RenderH = 400;
    RenderWithGL = 0;
    OffScreen = nullptr;
    ctx = nullptr;
    gGraphicWindowZoomed = GraphicZoomState{};
    ToolWind.top = 40;
    ToolWind.left = 4;
}

void MarkScrollBarsAbsent() {
    WindowRecord* all[] = {&GraphicWind, &ToolWind, &ControlWind, &AlignWind, &LayerWind,
                           &rachaWind,  &XtalWind, &CavityWind,  &PlotWind,  &ProgressBar};
    for (WindowRecord* r : all) r->hScrollBar = r->vScrollBar = nullptr;
    for (WindowRecord& r : textWind) r.hScrollBar = r.vScrollBar = nullptr;
}

WindowRecord* RecordOfWindow(WindowRef window) {
    if (!window) return nullptr;
    WindowRecord* all[] = {&GraphicWind, &ToolWind, &ControlWind, &AlignWind, &LayerWind,
                           &rachaWind,  &XtalWind, &CavityWind,  &PlotWind,  &ProgressBar};
    for (WindowRecord* r : all)
        if (r->window == window) return r;
    for (WindowRecord& r : textWind)
        if (r.window == window) return &r;
    return nullptr;
}

u32 LookForTextWind(WindowRef window) {
    if (!window) return 9999;
    for (u32 i = 0; i < kMaxTextWindows; ++i)
        if (textWind[i].window == window) return i;
    return 9999;
}

u32 LookForTextWindControl(ControlRef control) {
    if (!control) return 9999;
    for (u32 i = 0; i < kMaxTextWindows; ++i)
        if (textWind[i].vScrollBar == control || textWind[i].hScrollBar == control) return i;
    return 9999;
}

} // namespace ormex
