// The routines the subsystems above the frame installed, and the frame's calls through them.
#include "app/clients.h"

namespace ormex {

namespace {
FrameClients gClients;
} // namespace

void InstallFrameClients(const FrameClients& c) {
    if (c.isBatchJobFile) gClients.isBatchJobFile = c.isBatchJobFile;
    if (c.dispatchBatchJob) gClients.dispatchBatchJob = c.dispatchBatchJob;
    if (c.pollRemoteJob) gClients.pollRemoteJob = c.pollRemoteJob;
}

void ResetFrameClients() { gClients = FrameClients{}; }

u16 IsBatchJobFile(const char* path) { return gClients.isBatchJobFile ? gClients.isBatchJobFile(path) : 0; }

u16 DispachBatchJob(const char* path) { return gClients.dispatchBatchJob ? gClients.dispatchBatchJob(path) : 2; }

void PollRemoteJob(u16 item, u8 interactive) {
    if (gClients.pollRemoteJob) gClients.pollRemoteJob(item, interactive);
}

} // namespace ormex
