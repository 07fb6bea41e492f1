// Remote modelling-server jobs as the idle pass polls them.
#pragma once
#include "platform/types.h"

namespace ormex {

// Item slot + 3 of the jobs submenu: asks the server about the job of that KM_submitted
// slot; with interactive 0 it shows nothing while the job is still running.
void DoKeldaModelJobMenu(u16 item, u8 interactive);
// Installs the remote services' routines into the frame.
void InstallNetClients();

} // namespace ormex
