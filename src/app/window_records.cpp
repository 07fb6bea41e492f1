// Storage of the frame's window records, their first geometry, and what the layers below
// the frame are served from them: the frame-window services (core/frame_windows.h), the
// window geometry of the preferences file (prefs/window_geometry.h) and the closing of the
// windows when every layer was disposed of.
#include "app/window_records.h"

#include <algorithm>
#include <cstring>

#include "app/idle.h"
#include "app/motion.h"
#include "app/scroll_views.h"
#include "app/startup.h"
#include "app/windows.h"
#include "core/frame_windows.h"
#include "core/progress.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "core/undo.h"
#include "model/layers.h"
#include "prefs/window_geometry.h"
#include "settings/settings.h"

namespace ormex {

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
i16 gAlignUserHeight = 0;

i16 screenWidth = 1024;
i16 screenHeight = 768;
GraphicZoomState gGraphicWindowZoomed;

void ResetWindowRecords() {
    WindowRecord *all[] = {&ToolWind,  &ControlWind, &AlignWind,  &LayerWind,
                           &rachaWind, &XtalWind,    &CavityWind, &PlotWind};
    for (WindowRecord *r : all)
        *r = WindowRecord{};
    for (WindowRecord &r : textWind)
        r = WindowRecord{};
    static_cast<WindowRecord &>(ProgressBar) = WindowRecord{};
    ResetGraphicWindow();
    gGraphicWindowZoomed = GraphicZoomState{};
    gLayerWindowLineHeight = 12;
    gAlignUserHeight = 0;
    ToolWind.top = 40;
    ToolWind.left = 4;
}

namespace {
// Every window record of the program: the frame's, the graphic window's, the progress
// window's and the text windows'; stops at the first record for which visit answers true.
template <class Visit> WindowRecord *FindRecord(Visit visit) {
    WindowRecord *named[] = {&GraphicWind, &ToolWind, &ControlWind, &AlignWind, &LayerWind,
                             &rachaWind,   &XtalWind, &CavityWind,  &PlotWind,  &ProgressBar};
    for (WindowRecord *r : named)
        if (visit(*r)) return r;
    for (WindowRecord &r : textWind)
        if (visit(r)) return &r;
    return nullptr;
}
} // namespace

void MarkScrollBarsAbsent() {
    FindRecord([](WindowRecord &r) {
        r.hScrollBar = r.vScrollBar = nullptr;
        return false;
    });
}

WindowRecord *RecordOfWindow(WindowRef window) {
    if (!window) return nullptr;
    return FindRecord([window](const WindowRecord &r) { return r.window == window; });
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

namespace {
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
    RenderW = static_cast<i16>(sw - 285 < 200 ? 200 : sw - 285);
    RenderH = static_cast<i16>(sh - 200);
    SetFirstGeometry(ToolWind, 40, 20, 640, 55, 40, 640, 55);
    SetFirstGeometry(GraphicWind, 115, 20, RenderW, RenderH, 32, RenderW, RenderH);
    std::strcpy(GraphicWind.name, "untitled");
    SetFirstGeometry(ControlWind, 40, sw - 235, 185, sh - 100, 40, 185, sh / 2 - 50);
    const i32 rama = sh / 2 - 50 < 300 ? sh / 2 - 50 : 300;
    SetFirstGeometry(rachaWind, 40, 32, 300, 300, 40, rama, rama);
    const i32 alignWidth = (sw - 205) / 10 * 10;
    SetFirstGeometry(AlignWind, sh - 100, 4, alignWidth, 0, sh / 2 - 100, alignWidth, 0);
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

// ---------------------------------------------------------------- frame-window services
// The windows the layers below know by name: as a frame window and as a window whose
// geometry the preferences file keeps.
struct KnownWindow {
    FrameWindow frame;
    SavedWindow saved;
    WindowRecord *record;
};
const KnownWindow kKnownWindows[] = {
    {FrameWindow::Graphic, SavedWindow::Graphic, &GraphicWind},
    {FrameWindow::Tool, SavedWindow::Tool, &ToolWind},
    {FrameWindow::ControlPanel, SavedWindow::ControlPanel, &ControlWind},
    {FrameWindow::Alignment, SavedWindow::Alignment, &AlignWind},
    {FrameWindow::Layers, SavedWindow::Layers, &LayerWind},
    {FrameWindow::Ramachandran, SavedWindow::Ramachandran, &rachaWind},
    {FrameWindow::MapInfo, SavedWindow::MapInfo, &XtalWind},
    {FrameWindow::Cavity, SavedWindow::Cavity, &CavityWind}};

WindowRecord &RecordOf(FrameWindow which) {
    for (const KnownWindow &k : kKnownWindows)
        if (k.frame == which) return *k.record;
    return ToolWind; // not reached: every frame window is listed
}

WindowRef WindowOf(FrameWindow which) {
    return RecordOf(which).window;
}

void Close(FrameWindow which) {
    if (which == FrameWindow::Graphic)
        KillGraphicWindow();
    else
        KillWindow(&RecordOf(which));
}

void ScrollListsTo(i16 layer, u16 group) {
    ScrollControlPanelTo(layer, group);
    ScrollAlignmentToGroup(layer, group);
}

struct InstallFrameWindows {
    InstallFrameWindows() { InstallFrameWindowServices({&WindowOf, &Close, &ScrollListsTo}); }
} gInstallFrameWindows;

// ---------------------------------------------------------------- saved geometry
WindowRecord &RecordOf(SavedWindow which) {
    if (which == SavedWindow::FirstText) return textWind[0];
    for (const KnownWindow &k : kKnownWindows)
        if (k.saved == which) return *k.record;
    return ToolWind; // not reached: every other saved window is listed
}

// The alignment window's saved height is the one the user gave it (0: the height of its
// lines): the window takes the height of its lines when it opens unless the user sized it.
WindowGeometry GeometryOf(SavedWindow which) {
    const WindowRecord &r = RecordOf(which);
    WindowGeometry g{r.top, r.left, r.content, r.stereoTop, r.stereoRect};
    if (which == SavedWindow::Alignment) g.content.bottom = gAlignUserHeight;
    return g;
}

void SetGeometryOf(SavedWindow which, const WindowGeometry &g) {
    WindowRecord &r = RecordOf(which);
    const i16 height = r.content.bottom;
    r.top = g.top;
    r.left = g.left;
    r.content = g.content;
    r.stereoTop = g.stereoTop;
    r.stereoRect = g.stereoRect;
    if (which == SavedWindow::Alignment) {
        gAlignUserHeight = std::max<i16>(0, g.content.bottom);
        r.content.bottom = height; // the window's own height while it is open
    }
}

void ScreenSizeOf(i16 *width, i16 *height) {
    *width = screenWidth;
    *height = screenHeight;
}

struct InstallSavedGeometry {
    InstallSavedGeometry() {
        InstallWindowGeometryAccess({&GeometryOf, &SetGeometryOf, &ScreenSizeOf});
    }
} gInstallSavedGeometry;

// ---------------------------------------------------------------- every layer disposed of
// The windows close with the layers; the list windows open now are shown again with the
// next document. The tool window comes back below the menu bar.
void CloseWindowsWithTheLayers() {
    gAutoShowAlignWind = AlignWind.window ? 1 : 0;
    gAutoShowControlWind = ControlWind.window ? 1 : 0;
    gAutoShowLayerWind = LayerWind.window ? 1 : 0;
    KillWindow(&ToolWind);
    KillWindow(&ControlWind);
    KillWindow(&AlignWind);
    KillWindow(&rachaWind);
    KillWindow(&LayerWind);
    KillWindow(&XtalWind);
    KillWindow(&CavityWind);
    KillGraphicWindow();
    if (ToolWind.top < 40) ToolWind.top = 40;
}
// Before every other subsystem hears that the layers are gone.
LayerNoticeSubscriber gWindowNotices({nullptr, nullptr, &CloseWindowsWithTheLayers}, 0);

} // namespace

namespace {

// The frame's part of ResetAllGlobals. It lives with the window records so that it is
// linked into every program that has the frame's globals: window records, redraw state, mouse
// state and undo back to their start values (the run-wide frame state of core, the tool,
// type-ahead and quit flag among it, has its own reset there).
void ResetFrameGlobals() {
    ResetWindowRecords(); // only forgets the windows: the back end owns them
    ResetMotionState();
    ResetRedrawConsumers();
    gMustRedrawWindow = 0;
    gBusy = 0;
    gRedrawControlWhichLayer = 0;
    gRedrawControlWhichGroup = 65535;
    gMustRedrawWhichText = 0;
    ClearUndo();
    undoLayersConcerned = 0;
    gCurSelChain = ' ';
    gNextRockAndRollTime = 0;
    gNbAlignWind = gNbError_list = 0;
    gNbLoopsDone = 0;
}

// Before the factory settings (10), which give the windows their first geometry.
GlobalResetRegistrar gResetFrame(&ResetFrameGlobals, 5);

} // namespace

} // namespace ormex
