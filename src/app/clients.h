// What the frame asks of the subsystems above it (the script language and the remote
// services). Each installs its routines at start-up, before the event loop; until then, and
// in the tests of the frame, which link neither, the frame does without: no file is a batch
// command file and no remote job is polled.
#pragma once
#include "platform/types.h"

namespace ormex {

struct FrameClients {
    // Whether the file's first line makes it a batch command file: 1 it is, 0 it is not,
    // 2 it cannot be opened.
    u16 (*isBatchJobFile)(const char* path) = nullptr;
    // Runs a batch command file: 1 cannot open, 2 not a batch file, 3 run.
    u16 (*dispatchBatchJob)(const char* path) = nullptr;
    // Asks the modelling server about the job of jobs-submenu item `item` (slot + 3); with
    // interactive 0 it shows nothing while the job is still running.
    void (*pollRemoteJob)(u16 item, u8 interactive) = nullptr;
};
// Installs routines; a null entry keeps what was installed before.
void InstallFrameClients(const FrameClients& clients);
// Back to none (tests).
void ResetFrameClients();

// The frame's calls, through what was installed.
u16 IsBatchJobFile(const char* path);
u16 DispachBatchJob(const char* path);
void PollRemoteJob(u16 item, u8 interactive);

} // namespace ormex
