// The OpenGL drawing of the graphic window, switched on and off, and its stereo display.
#pragma once
#include "platform/types.h"

namespace ormex {

// The graphic size and left edge kept while hardware stereo fills the screen.
extern i16 saveRenderW, saveRenderH, saveGraphicWindleft;

// on 1: creates the off-screen image and the graphic window's GL context (with stereo
// buffers when a quad-buffered stereo kind is shown and the display has them), sets
// RenderWithGL; on 0: leaves hardware stereo, destroys the context and clears RenderWithGL.
// 0 done, 1 failure (after a message).
u32 DoCreateGLcontext(u8 on);
// Leaves hardware stereo display: windows back to their normal geometry, the graphic window
// made again at its saved size, the side windows that were open reopened.
void SwitchFromHardwareStereo();
// Display > Stereo View: stereo on in the kind the stereo dialog chose, or off. A hardware
// kind lays the windows out for full-screen stereo; without stereo buffers on the display
// the pair is drawn side by side after a note.
void DoStereoView();

} // namespace ormex
