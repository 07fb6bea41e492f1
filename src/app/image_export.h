// The 3D view saved as a PNG image.
#pragma once
#include "platform/types.h"

namespace ormex {

// Writes the 3D view (a stereo pair when stereoPair) as a PNG file to gPathAndFilename;
// 0 when written.
u32 DoSaveGLimage(u32 stereoPair);

} // namespace ormex
