// Minimal version until the measuring tools land: the view is not moved.
#include "measure/centring.h"

namespace ormex {

void CenterGroup(u16, i16, u16, u8, u8) {}

} // namespace ormex
