// Minimal version until the full implementation lands: no parameter table is ever loaded.
#include "energy/energy_params.h"

namespace ormex {

void DiscardEnergyParams() {}

} // namespace ormex
