// Minimal version until the full implementation lands: no server is asked.
#include "net/jobs.h"

#include "app/clients.h"

namespace ormex {

void DoKeldaModelJobMenu(u16, u8) {}

void InstallNetClients() {
    FrameClients c;
    c.pollRemoteJob = &DoKeldaModelJobMenu;
    InstallFrameClients(c);
}

} // namespace ormex
