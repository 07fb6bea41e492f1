// The GL context of a window with quad-buffered stereo, for hardware stereo display (the
// plain window context is CreateWindowGLContext of platform/platform.h).
#pragma once
#include "platform/platform.h"

namespace ormex {

// A window's GL context as CreateWindowGLContext makes it, with left and right back
// buffers. 0 when the display offers no stereo visual (Xvfb, most screens, the headless
// back end) or on failure, and for a window that has a context already; the window is then
// left as it was and the caller makes a plain context.
GLContextRef CreateWindowStereoGLContext(WindowRef window);

} // namespace ormex
