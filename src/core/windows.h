// The window records of the program: one record per window (graphic, tool, side, plot
// and text windows, and the progress window of core/progress.h), the size of the 3D
// drawing area, its off-screen image and GL context, and the screen size.
//
// A window is open exactly when its record's `window` is non-zero. Windows are closed only
// through KillWindow (KillGraphicWindow for the graphic window), so that the reference
// and the scroll-bar fields are cleared together.
#pragma once
#include <cstddef>

#include "platform/platform.h"

namespace ormex {

struct WindowRecord {
    WindowRef window = nullptr; // null while the window is closed
    Rect content;               // drawing area: top, left 0; bottom, right = content height, width
    Rect normalRect;            // content kept for normal display while hardware stereo is on
    Rect stereoRect;            // content kept for hardware-stereo display
    ControlRef hScrollBar = nullptr;
    ControlRef vScrollBar = nullptr;
    u16 visibleLines = 0;
    u16 visibleColumns = 0;
    i16 top = 0; // screen position of the content's top-left corner
    i16 left = 0;
    i16 normalTop = 0;
    i16 stereoTop = 0;
    char name[1024] = {}; // graphic window only: name of the current layer (title)
    u8 reopen = 0;
};

constexpr int kMaxTextWindows = 16;

extern WindowRecord GraphicWind; // the 3D view
extern WindowRecord ToolWind;    // tool palette and message strip
extern WindowRecord ControlWind; // control panel
extern WindowRecord AlignWind;   // alignment window
extern WindowRecord LayerWind;   // layers information window
extern WindowRecord rachaWind;   // Ramachandran plot
extern WindowRecord XtalWind;    // map information window
extern WindowRecord CavityWind;  // surfaces and cavities window
extern WindowRecord PlotWind;    // plot window (only ever closed)
extern WindowRecord textWind[kMaxTextWindows];

// Line height of the layers window in pixels: 12 with the normal alignment font, 8 with the
// small one (the alignment preferences set it).
extern u32 gLayerWindowLineHeight;

// Size of the 3D drawing area in pixels.
extern i16 RenderW;
extern i16 RenderH;
// Set while OpenGL draws the graphic window.
extern u8 RenderWithGL;
// Bounds of the off-screen image: (0, 0, RenderH, RenderW).
extern Rect offscreenRect;
// The off-screen copy of the last 3D image (null: none).
extern Canvas *OffScreen;
// The OpenGL context of the graphic window (null: none).
extern GLContextRef ctx;

// Screen size used by the window geometry (re-read on resume).
extern i16 screenWidth;
extern i16 screenHeight;

struct GraphicZoomState {
    i16 savedRenderW = 0, savedRenderH = 0;
    i16 savedToolLeft = 0, savedToolTop = 0;
    i16 savedGraphicLeft = 0, savedGraphicTop = 0;
    u8 zoomed = 0;
};
extern GraphicZoomState gGraphicWindowZoomed;

// Closes the window of a record when it is open, clearing the reference and both scroll
// bars; 0 always. A closed record is left alone.
u32 KillWindow(WindowRecord *record);

// The graphic window shows hardware (shutter-glasses) stereo: alerts and dialogs blank the
// 3D view before they open and copy it back after.
bool InHardwareStereo();
// Disposes of the off-screen image and GL context and closes the graphic window.
void KillGraphicWindow();

// Back to the start-up state of every record (tests, and the reset of all globals).
void ResetWindowRecords();
// Every record without scroll bars (start-up; the geometry is kept).
void MarkScrollBarsAbsent();
// The first geometry of every window from the screen size (start-up and the reset of all
// globals); the preferences file may replace it.
void InitWindowGeometry();
// The record of one of the program's windows (graphic, tool, side and text windows,
// progress window), or null.
WindowRecord *RecordOfWindow(WindowRef window);
// The text-window slot (0 to 15) whose record holds that window, 9999 when none.
u32 LookForTextWind(WindowRef window);
// The text-window slot whose scroll bar is that control, 9999 when none.
u32 LookForTextWindControl(ControlRef control);

} // namespace ormex
