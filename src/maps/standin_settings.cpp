// The map table's storage.
// Minimal version until the full implementation lands.
#include "maps/maps.h"

namespace ormex {

MapRecord EMap[kMaxMaps];
u16 curEmap = 0;
u16 nbEmap = 0;

} // namespace ormex
