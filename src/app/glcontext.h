// The OpenGL drawing of the graphic window, switched on and off.
#pragma once
#include "platform/types.h"

namespace ormex {

// on 1: creates the off-screen image and the graphic window's GL context, sets RenderWithGL;
// on 0: destroys the context and clears RenderWithGL. 0 done, 1 failure (after a message).
u32 DoCreateGLcontext(u8 on);
// Leaves hardware stereo display (windows back to their normal geometry).
void SwitchFromHardwareStereo();

} // namespace ormex
