// Minimal version until the full implementation lands: nothing can be written yet, so a
// picture save keeps whatever file was there.
#include "app/image_export.h"

namespace ormex {

u32 DoSaveGLimage(u32) {
    return 1;
}

} // namespace ormex
