// Minimal version until the full implementation lands.
#include "app/views.h"

namespace ormex {

i16 CurViewDir = 0;

} // namespace ormex
