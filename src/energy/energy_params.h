// The force-field parameter tables and topologies as the application frame sees them.
#pragma once

namespace ormex {

// Frees the force-field parameter tables and topologies (reloaded on the next energy
// call); called at quit.
void DiscardEnergyParams();

} // namespace ormex
