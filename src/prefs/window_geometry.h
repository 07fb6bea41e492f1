// The window geometry the preferences file saves and restores: for each of the frame's
// windows its screen place and content rectangle, for normal and for hardware-stereo
// display, and the screen size the saved places must fit. The windows belong to the frame,
// above this layer: the frame installs the routines that hand their geometry out and take
// it back. Until it does (and in the tests of this layer) a store here keeps the geometry,
// so that a file read and written again keeps it, on a 1024 x 768 screen.
#pragma once
#include "platform/types.h"

namespace ormex {

enum class SavedWindow : u8 {
    Graphic,
    Tool,
    ControlPanel,
    Alignment,
    Layers,
    Ramachandran,
    MapInfo,
    Cavity,
    FirstText, // the first text window: the one whose geometry the file keeps
};
constexpr int kSavedWindowCount = 9;

struct WindowGeometry {
    i16 top = 0; // screen position of the content's top-left corner
    i16 left = 0;
    Rect content; // top, left 0; bottom, right = content height, width
    i16 stereoTop = 0;
    Rect stereoRect; // content kept for hardware-stereo display
};

WindowGeometry GetWindowGeometry(SavedWindow which);
void SetWindowGeometry(SavedWindow which, const WindowGeometry &geometry);
// The screen size in pixels.
void GetScreenSize(i16 *width, i16 *height);

struct WindowGeometryAccess {
    WindowGeometry (*get)(SavedWindow which) = nullptr;
    void (*set)(SavedWindow which, const WindowGeometry &geometry) = nullptr;
    void (*screenSize)(i16 *width, i16 *height) = nullptr;
};
// Installs the frame's routines; a null entry keeps what was installed before.
void InstallWindowGeometryAccess(const WindowGeometryAccess &access);

} // namespace ormex
