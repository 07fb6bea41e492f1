// The graphic window (3D view) and the tool window (tool palette and message strip): their
// creation, geometry, title, zoom box and the copy of the 3D image. The window records
// themselves are in app/window_records.h.
#pragma once
#include <cstddef>

#include "app/window_records.h"
#include "platform/platform.h"

namespace ormex {

// The geometry of a new graphic window for a 3D area of width x height: the content
// rectangle and its screen position. A window that would pass the right or bottom edge of
// the scrW x scrH screen with its frame (`frame` around the content) is moved back onto it
// (left and up, as far as the screen's left edge and the highest place a window opens, the
// tool window's when linked), then cut to what still does not fit (never below 200 x 200).
// The graphic window has no scroll bars: its content is the 3D image.
struct GraphicWindowGeometry {
    Rect content;
    i16 top = 0, left = 0;
};
GraphicWindowGeometry ComputeGraphicWindowGeometry(u16 width, u16 height, bool linked,
                                                   const WindowRecord &tool,
                                                   const WindowRecord &graphic, i16 scrW, i16 scrH,
                                                   const FrameMargins &frame = {});

// Creates the graphic window for a 3D area of width x height (the 3D size is the content
// the window gets on the screen), fits the view, sets its title. A linked tool window moves
// with a graphic window moved onto the screen.
void CreateModelGraficsWindow(u16 width, u16 height);
// Whether the graphic window was moved onto the screen when it was made (the place it asked
// for, its own or the linked tool window's, lay partly off the screen) and still stands there.
bool GraphicWindowStandsWhereMovedOntoScreen();
// The window manager gave the graphic window (already that size on the screen) a content of
// width x height, or maximised it: the 3D image takes that size in the same window (which
// the window manager keeps maximised), the view is fitted, the title says the size.
void FollowGraphicWindowSize(i16 width, i16 height);
// Creates the tool window unless it is open; 1 when the platform refuses, else 0.
u32 CreateToolWindow();
// The graphic window's zoom box: full screen and back.
void ZoomGraphicWind();
// The title of the graphic window: the layer name without a 3- or 4-letter extension,
// two blanks and "(W x H )".
void UpdateWindName();
// The title text UpdateWindName gives for a name and a 3D size.
void MakeGraphicWindowTitle(const char *name, i16 renderW, i16 renderH, char *out, size_t outSize);
// Shows the splash window until the mouse moves or a key is pressed.
void DrawSplash();

} // namespace ormex
