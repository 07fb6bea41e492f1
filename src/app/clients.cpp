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
    if (c.runScript) gClients.runScript = c.runScript;
    if (c.initScriptMemory) gClients.initScriptMemory = c.initScriptMemory;
    if (c.freeScriptMemory) gClients.freeScriptMemory = c.freeScriptMemory;
    if (c.doImport) gClients.doImport = c.doImport;
    if (c.importPdbFromRCSB) gClients.importPdbFromRCSB = c.importPdbFromRCSB;
}

void ResetFrameClients() { gClients = FrameClients{}; }

u16 IsBatchJobFile(const char* path) { return gClients.isBatchJobFile ? gClients.isBatchJobFile(path) : 0; }

u16 DispachBatchJob(const char* path) { return gClients.dispatchBatchJob ? gClients.dispatchBatchJob(path) : 2; }

void PollRemoteJob(u16 item, u8 interactive) {
    if (gClients.pollRemoteJob) gClients.pollRemoteJob(item, interactive);
}


i16 RunScriptFile(std::FILE* file, u16 mode, u64 offset, u32 line) {
    return gClients.runScript ? gClients.runScript(file, mode, offset, line) : 0;
}

void ResetScriptInterpreter() {
    if (gClients.initScriptMemory) gClients.initScriptMemory();
}

void ReleaseScriptMemory() {
    if (gClients.freeScriptMemory) gClients.freeScriptMemory();
}

u8 ImportEntry(const char* text, i16 kind) { return gClients.doImport ? gClients.doImport(text, kind) : 1; }

u32 DownloadStructure(const char* code) { return gClients.importPdbFromRCSB ? gClients.importPdbFromRCSB(code) : 1; }

} // namespace ormex
