// The record of one window: its platform window, content rectangle, screen place, the
// geometry kept for hardware stereo and its scroll bars. The frame keeps one record per
// window it shows (app/window_records.h), the 3D view its graphic window
// (render/graphic_window.h), core the progress window (core/progress.h).
//
// A window is open exactly when its record's `window` is non-zero. Windows are closed only
// through KillWindow (KillGraphicWindow for the graphic window), so that the reference
// and the scroll-bar fields are cleared together.
#pragma once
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

// Closes the window of a record when it is open, clearing the reference and both scroll
// bars; 0 always. A closed record is left alone.
u32 KillWindow(WindowRecord *record);

} // namespace ormex
