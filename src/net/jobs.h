// The remote services' installation into the frame.
#pragma once

namespace ormex {

// Installs the remote services' routines into the frame (the import behind links and
// scripts, the polling of submitted jobs) and registers their menu items.
void InstallNetClients();

} // namespace ormex
