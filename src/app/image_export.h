// The 3D view saved as a PNG image.
#pragma once
#include <string>

#include "platform/types.h"

namespace ormex {

// Writes the 3D view (a stereo pair when stereoPair) as a PNG file to gPathAndFilename;
// 0 when written, else 1 with *why (when given) saying why, in words for a message, and
// *writeError (when given) the system's error number when the file itself could not be
// written (0 when the view could not be drawn or read back: pngout).
u32 DoSaveGLimage(u32 stereoPair, std::string *why = nullptr, int *writeError = nullptr);

} // namespace ormex
