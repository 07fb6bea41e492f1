// The 3D view saved as a PNG image.
#pragma once
#include <string>

#include "platform/types.h"

namespace ormex {

// Writes the 3D view (a stereo pair when stereoPair) as a PNG file to gPathAndFilename;
// 0 when written, else 1 with *why (when given) saying why, in words for a message.
u32 DoSaveGLimage(u32 stereoPair, std::string *why = nullptr);

} // namespace ormex
