// The frame's window records: one record per window the frame shows (tool, side, plot and
// text windows; the graphic window's record is the 3D view's, render/graphic_window.h), the
// screen size and the first geometry of every window.
//
// The layers below the frame reach these windows only through core/frame_windows.h (open,
// close, scroll the lists) and the preferences file their geometry through
// prefs/window_geometry.h; both are served from here.
#pragma once
#include "core/window_record.h"
#include "platform/platform.h"
#include "render/graphic_window.h"

namespace ormex {

constexpr int kMaxTextWindows = 16;

extern WindowRecord ToolWind;    // tool palette and message strip
extern WindowRecord ControlWind; // control panel
extern WindowRecord AlignWind;   // alignment window
extern WindowRecord LayerWind;   // layers information window
extern WindowRecord rachaWind;   // Ramachandran plot
extern WindowRecord XtalWind;    // map information window
extern WindowRecord CavityWind;  // surfaces and cavities window
extern WindowRecord PlotWind;    // plot window (only ever closed)
extern WindowRecord textWind[kMaxTextWindows];

// The height the user gave the alignment window's content, its energy panel left out; 0 while
// the window takes the height of its lines. The window keeps it when it is made again, and
// the preferences file keeps it as the window's content height.
extern i16 gAlignUserHeight;

// Line height of the layers window in pixels: 12 with the normal alignment font, 8 with the
// small one (the alignment preferences set it).
extern u32 gLayerWindowLineHeight;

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
