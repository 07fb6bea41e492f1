// The window records of the program and the small operations around the graphic window
// (3D view) and the tool window (tool palette and message strip).
//
// A window is open exactly when its record's `window` is non-zero. Windows are closed only
// through KillWindow (KillGraphicWindow for the graphic window), so that the reference
// and the scroll-bar fields are cleared together.
#pragma once
#include <cstddef>

#include "platform/platform.h"

namespace ormex {

struct WindowRecord {
    WindowRef window = nullptr;  // null while the window is closed
    Rect content;           // drawing area: top, left 0; bottom, right = content height, width
    Rect normalRect;        // content kept for normal display while hardware stereo is on
    Rect stereoRect;        // content kept for hardware-stereo display
    ControlRef hScrollBar = nullptr;
    ControlRef vScrollBar = nullptr;
    u16 visibleLines = 0;
    u16 visibleColumns = 0;
    i16 top = 0;            // screen position of the content's top-left corner
    i16 left = 0;
    i16 normalTop = 0;
    i16 stereoTop = 0;
    char name[1024] = {};   // graphic window only: name of the current layer (title)
    u8 reopen = 0;
};

constexpr int kMaxTextWindows = 16;

extern WindowRecord GraphicWind;  // the 3D view
extern WindowRecord ToolWind;     // tool palette and message strip
extern WindowRecord ControlWind;  // control panel
extern WindowRecord AlignWind;    // alignment window
extern WindowRecord LayerWind;    // layers information window
extern WindowRecord rachaWind;    // Ramachandran plot
extern WindowRecord XtalWind;     // map information window
extern WindowRecord CavityWind;   // surfaces and cavities window
extern WindowRecord PlotWind;     // plot window (only ever closed)
extern WindowRecord textWind[kMaxTextWindows];

// Size of the 3D drawing area in pixels.
extern i16 RenderW;
extern i16 RenderH;
// Set while OpenGL draws the graphic window.
extern u8 RenderWithGL;
// Bounds of the off-screen image: (0, 0, RenderH, RenderW).
extern Rect offscreenRect;
// The off-screen copy of the last 3D image (null: none).
extern Canvas* OffScreen;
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
u32 KillWindow(WindowRecord* record);

// The geometry of a new graphic window for a 3D area of width x height: the content
// rectangle, its screen position and which scroll bars it needs.
struct GraphicWindowGeometry {
    Rect content;
    i16 top = 0, left = 0;
    bool hScroll = false, vScroll = false;
};
GraphicWindowGeometry ComputeGraphicWindowGeometry(u16 width, u16 height, bool linked,
                                                   const WindowRecord& tool,
                                                   const WindowRecord& graphic, i16 scrW,
                                                   i16 scrH);

// Creates the graphic window for a 3D area of width x height, fits the view, sets its title.
void CreateModelGraficsWindow(u16 width, u16 height);
// Disposes of the off-screen image and GL context and closes the graphic window.
void KillGraphicWindow();
// Creates the tool window unless it is open; 1 when the platform refuses, else 0.
u32 CreateToolWindow();
// The graphic window's zoom box: full screen and back.
void ZoomGraphicWind();
// The title of the graphic window: the layer name without a 3- or 4-letter extension,
// two blanks and "(W x H )".
void UpdateWindName();
// The title text UpdateWindName gives for a name and a 3D size.
void MakeGraphicWindowTitle(const char* name, i16 renderW, i16 renderH, char* out, size_t outSize);
// Redraws the 3D view at once; 1 when there is nothing to draw, else 0.
u32 PDBpreview();
// Copies the off-screen image into the graphic window.
void Refresh();
// Paints the graphic window with the background colour (before dialogs in hardware stereo).
void BlankGraphicWind();
// The part of the 3D image the window shows, from its scroll bars (values 0 to 100).
void CalculateSourceRect(const WindowRecord* record, i16 renderW, i16 renderH, Rect* out);
// Same, from the scroll-bar values directly (-1: no such bar).
Rect SourceRectFor(const Rect& content, i32 hValue, i32 vValue, i16 renderW, i16 renderH);
// Creates the off-screen image unless one exists; 0 on success, 1 on failure (message 10).
u32 InitRenderer();
// Draws the 15 x 15 grow box with its top-left corner at (h, v).
void DrawSizeBox(u16 h, u16 v);
// Disposes of an off-screen image and sets it to none; nothing when it is none.
void RemoveIt(Canvas** world);
// Bytes per row and first pixel of an off-screen image.
i32 GetRowBytes(const Canvas* world);
u32* GetBaseAddress(Canvas* world);
// Layer flag 0x400 (a ribbon is shown) set when any group shows its ribbon (0x20).
void UpdateShowRibbonFlag(i16 layer);
// Shows the splash window until the mouse moves or a key is pressed.
void DrawSplash();
// The hardware-stereo display is on with a shutter-glasses kind (alerts blank the 3D view).
bool InHardwareStereo();

// Back to the start-up state of every record (tests, and the reset of all globals).
void ResetWindowRecords();
// Every record without scroll bars (start-up; the geometry is kept).
void MarkScrollBarsAbsent();
// The record of one of the program's windows (graphic, tool, side and text windows,
// progress window), or null.
WindowRecord* RecordOfWindow(WindowRef window);
// The text-window slot (0 to 15) whose record holds that window, 9999 when none.
u32 LookForTextWind(WindowRef window);
// The text-window slot whose scroll bar is that control, 9999 when none.
u32 LookForTextWindControl(ControlRef control);

} // namespace ormex
