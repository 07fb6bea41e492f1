// Minimal version until the full implementation lands: ribbon shape buffers.
#include "render/view_motion.h"

namespace ormex {

void DiscardRibbonShapes() {}

} // namespace ormex
