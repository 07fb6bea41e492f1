// Minimal version until the modelling-server jobs land: no server is asked.
#include "net/jobs.h"

namespace ormex {

void DoKeldaModelJobMenu(u16, u8) {}

} // namespace ormex
