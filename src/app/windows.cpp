// Window records, the graphic window (3D view) and the tool window.
#include "app/windows.h"
#include "model/layers.h"
#include "render/view_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/events.h"
#include "app/glcontext.h"
#include "app/idle.h"
#include "app/placement.h"
#include "app/typeahead.h"
#include "app/window_records.h"
#include "core/alerts.h"
#include "core/progress.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "core/stereo.h"
#include "measure/pick.h"
#include "model/records.h"
#include "model/view.h"
#include "render/camera.h"
#include "render/scene.h"
#include "render/view_motion.h"
#include "settings/settings.h"

namespace ormex {

namespace {
constexpr i16 kMinGraphicSize = 200;
// Where the graphic window was moved onto the screen when it was made (its asked place lay
// partly off it); none when it opened where it asked.
bool gMovedOntoScreen = false;
i16 gMovedTop = 0, gMovedLeft = 0;
void ForgetMoveOntoScreen() {
    gMovedOntoScreen = false;
}
GlobalResetRegistrar gResetMoveOntoScreen(&ForgetMoveOntoScreen);
constexpr i16 kToolHeight = 55;
constexpr u32 kZoomBusyBit = 0x10;

// The tool window is as wide as its message strip needs at the fonts in use.
i16 ToolWidth() {
    static const i16 width = CommunicationStripLayout().windowWidth;
    return width;
}
} // namespace

GraphicWindowGeometry ComputeGraphicWindowGeometry(u16 width, u16 height, bool linked,
                                                   const WindowRecord &tool,
                                                   const WindowRecord &graphic, i16 scrW, i16 scrH,
                                                   const FrameMargins &frame) {
    GraphicWindowGeometry g;
    i32 w = std::max<i32>(width, kMinGraphicSize);
    i32 h = std::max<i32>(height, kMinGraphicSize);
    i32 maxH, left, top, highest;
    if (linked) {
        left = tool.left;
        top = tool.top + tool.content.bottom + 20;
        highest = kFirstContentTop + tool.content.bottom + 20; // the tool window's highest place
        maxH = scrH - 90;
    } else {
        left = graphic.left;
        top = graphic.top;
        highest = kFirstContentTop;
        maxH = scrH - 30;
    }
    h = std::min(h, std::max<i32>(maxH, kMinGraphicSize));
    // A window that would pass the screen's right or bottom edge with its frame moves back
    // onto the screen (left and up, never beyond the screen's left edge nor above the highest
    // place a window opens, and never the other way); what still does not fit is cut, never
    // below the least size. The 3D image is the window's content: OpenGL draws into the
    // window itself, so the window has no scroll bars.
    if (left + w + frame.right > scrW)
        left = std::max<i32>(scrW - frame.right - w, std::min<i32>(left, frame.left));
    if (top + h + frame.bottom > scrH)
        top = std::max<i32>(scrH - frame.bottom - h, std::min(top, highest));
    w = std::max<i32>(kMinGraphicSize, std::min<i32>(w, scrW - frame.right - left));
    h = std::max<i32>(kMinGraphicSize, std::min<i32>(h, scrH - frame.bottom - top));
    g.left = static_cast<i16>(left);
    g.top = static_cast<i16>(top);
    g.content = Rect{0, 0, static_cast<i16>(h), static_cast<i16>(w)};
    return g;
}

void CreateModelGraficsWindow(u16 width, u16 height) {
    const bool linked = gLinkToolAndGraphicWind != 0;
    const GraphicWindowGeometry g = ComputeGraphicWindowGeometry(
        width, height, linked, ToolWind, GraphicWind, screenWidth, screenHeight, GetFrameMargins());
    const i32 askedLeft = linked ? ToolWind.left : GraphicWind.left;
    const i32 askedTop = linked ? ToolWind.top + ToolWind.content.bottom + 20 : GraphicWind.top;
    // Made again where it was moved to (the record took that place), it still stands there.
    gMovedOntoScreen = g.left != askedLeft || g.top != askedTop ||
                       (gMovedOntoScreen && g.left == gMovedLeft && g.top == gMovedTop);
    gMovedTop = g.top;
    gMovedLeft = g.left;
    GraphicWind.content = g.content;
    GraphicWind.top = g.top;
    GraphicWind.left = g.left;
    // The linked tool window follows a graphic window moved onto the screen.
    if (linked &&
        (ToolWind.left != g.left || ToolWind.top + ToolWind.content.bottom + 20 != g.top)) {
        ToolWind.left = g.left;
        ToolWind.top = static_cast<i16>(g.top - ToolWind.content.bottom - 20);
        if (ToolWind.window) MoveWindow(ToolWind.window, ToolWind.left, ToolWind.top);
    }
    // The 3D image is drawn at the size of the window's content: a size the screen cannot
    // hold is the content's once cut, so that the title, the pictures saved and the view
    // shown all have the size the window really has.
    RenderW = g.content.right;
    RenderH = g.content.bottom;
    WindowSpec desc;
    desc.title = "";
    desc.bounds =
        Rect{g.top, g.left, static_cast<i16>(g.top + RenderH), static_cast<i16>(g.left + RenderW)};
    desc.style = kDocumentWindow;
    desc.closeBox = true;
    desc.zoomBox = true;
    desc.growBox = true;
    desc.visible = false;
    desc.openGL = true;
    desc.inFront = true;
    GraphicWind.window = NewWindow(desc);
    if (!GraphicWind.window) return;
    SetWindowSizeLimits(GraphicWind.window, kMinGraphicSize, kMinGraphicSize, screenWidth,
                        screenHeight);
    ShowWindow(GraphicWind.window);
    RenderWithGL = 0;
    DoCreateGLcontext(1);
    // A view read from the file is kept as it was saved (only the camera follows the
    // window); otherwise the view is fitted to what is shown.
    if (gViewFromFile) {
        gViewFromFile = false;
        AdjustCamera();
        if (RenderWithGL) GL_SetCameraPos();
    } else {
        AdjustView();
    }
    UpdateWindName();
    gMustRedrawWindow |= kRedrawGraphic;
}

bool GraphicWindowStandsWhereMovedOntoScreen() {
    return gMovedOntoScreen && GraphicWind.window && GraphicWind.top == gMovedTop &&
           GraphicWind.left == gMovedLeft;
}

void FollowGraphicWindowSize(i16 width, i16 height) {
    if (!GraphicWind.window || width <= 0 || height <= 0) return;
    // A window manager that maximises a window also moves it.
    const Rect bounds = GetWindowBounds(GraphicWind.window);
    GraphicWind.top = bounds.top;
    GraphicWind.left = bounds.left;
    GraphicWind.content = Rect{0, 0, height, width};
    RenderW = width;
    RenderH = height;
    // The off-screen copy of the image follows the size (the GL context stays).
    if (ctx) DoCreateGLcontext(1);
    AdjustView();
    UpdateWindName();
    gMustRedrawWindow |= kRedrawGraphic;
}

u32 CreateToolWindow() {
    if (ToolWind.window) return 0;
    ToolWind.content = Rect{0, 0, kToolHeight, ToolWidth()};
    WindowSpec desc;
    desc.title = "Ormex";
    desc.bounds = Rect{ToolWind.top, ToolWind.left, static_cast<i16>(ToolWind.top + kToolHeight),
                       static_cast<i16>(ToolWind.left + ToolWidth())};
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
    if (InHardwareStereo()) return;
    GraphicZoomState &z = gGraphicWindowZoomed;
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
            ToolWind.content.right = std::max<i16>(RenderW, ToolWidth());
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
    if (AnyLayerLoaded())
        CreateModelGraficsWindow(static_cast<u16>(RenderW), static_cast<u16>(RenderH));
    gBusy &= ~kZoomBusyBit;
}

void MakeGraphicWindowTitle(const char *name, i16 renderW, i16 renderH, char *out, size_t outSize) {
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

void DrawSplash() {
    WindowSpec desc;
    desc.title = "About Ormex"; // every window of the program carries a title
    const i16 w = 360, h = 160;
    desc.bounds =
        Rect{static_cast<i16>((screenHeight - h) / 3), static_cast<i16>((screenWidth - w) / 2),
             static_cast<i16>((screenHeight - h) / 3 + h), static_cast<i16>((screenWidth + w) / 2)};
    desc.style = kPlainWindow;
    desc.closeBox = false;
    desc.visible = true;
    WindowRef splash = NewWindow(desc);
    if (!splash) return;
    if (Canvas *c = GetWindowCanvas(splash)) {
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
    // The windows behind the splash (those of a document chosen at the start) are drawn
    // meanwhile: their updates and the deferred redraws are served, as at rest, so that
    // none stays blank until the pointer moves.
    const auto drawWindows = [] {
        const EventRecord current = gEvent; // the event that showed the splash
        // The updates pending now; those their drawing posts wait for the next pass.
        std::vector<EventRecord> updates;
        EventRecord update;
        while (WaitNextEvent(EventMask(kUpdateEvt), &update, 0))
            updates.push_back(update);
        for (const EventRecord &u : updates)
            DispatchEvent(u);
        ServeDeferredRedraws();
        gEvent = current;
    };
    drawWindows();
    Delay(120);
    const Point start = GetGlobalMouse();
    EventRecord e;
    while (!QuitSignalPending()) {
        // A key pressed: a command key arrives as the menu command it stands for (its item
        // is enabled once the windows behind have been served).
        if (EventAvail(EventMask(kKeyDown) | EventMask(kMenuCommand), &e)) break;
        const Point now = GetGlobalMouse();
        if (!(now == start)) break;
        drawWindows();
        WaitNextEvent(0, &e, 6);
        if (IsHeadless()) break; // nothing moves the pointer in a scripted run
    }
    DisposeWindow(splash);
}

} // namespace ormex
