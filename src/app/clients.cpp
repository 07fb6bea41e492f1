// The routines the subsystems above the frame installed, and the frame's calls through them.
#include "app/clients.h"

namespace ormex {

namespace {
// Keeps one table of function pointers and forwards the frame's calls through it, so the frame
// needs no direct call into the script language or the remote services. InstallFrameClients fills
// the table; each forwarding function tests its own pointer at the time of the call and otherwise
// does nothing or returns a fixed answer.
FrameClients gClients;
} // namespace

// Entries are merged one by one, so two subsystems can each install their own part in either
// order. A later non-null entry replaces the earlier one, and passing null cannot remove a
// routine.
void InstallFrameClients(const FrameClients &c) {
    if (c.isBatchJobFile) gClients.isBatchJobFile = c.isBatchJobFile;
    if (c.dispatchBatchJob) gClients.dispatchBatchJob = c.dispatchBatchJob;
    if (c.pollRemoteJob) gClients.pollRemoteJob = c.pollRemoteJob;
    if (c.runScript) gClients.runScript = c.runScript;
    if (c.resetScript) gClients.resetScript = c.resetScript;
    if (c.releaseScript) gClients.releaseScript = c.releaseScript;
    if (c.batchStatus) gClients.batchStatus = c.batchStatus;
    if (c.buildScriptMenus) gClients.buildScriptMenus = c.buildScriptMenus;
    if (c.buildColorMenus) gClients.buildColorMenus = c.buildColorMenus;
    if (c.doImport) gClients.doImport = c.doImport;
    if (c.importPdbFromRCSB) gClients.importPdbFromRCSB = c.importPdbFromRCSB;
}

u16 IsBatchJobFile(const char *path) {
    return gClients.isBatchJobFile ? gClients.isBatchJobFile(path) : 0;
}

bool gBatchJobNamedByUser = false;

// The fallback 2 is this call's code for "not a batch file", in step with the 0 from
// IsBatchJobFile.
u16 DispachBatchJob(const char *path) {
    return gClients.dispatchBatchJob ? gClients.dispatchBatchJob(path) : 2;
}

void PollRemoteJob(u16 item, u8 interactive) {
    if (gClients.pollRemoteJob) gClients.pollRemoteJob(item, interactive);
}

void RunScriptFile(std::FILE *file, i32 mode, i64 pos, i32 line) {
    if (gClients.runScript) gClients.runScript(file, mode, pos, line);
}

void ResetScriptInterpreter() {
    if (gClients.resetScript) gClients.resetScript();
}

void ReleaseScriptInterpreter() {
    if (gClients.releaseScript) gClients.releaseScript();
}

// With no interpreter no script can have failed, so 0 leaves the exit status alone.
i32 BatchJobStatus() {
    return gClients.batchStatus ? gClients.batchStatus() : 0;
}

void BuildScriptMenus() {
    if (gClients.buildScriptMenus) gClients.buildScriptMenus();
}

void BuildColorMenus() {
    if (gClients.buildColorMenus) gClients.buildColorMenus();
}

u8 ImportEntry(const char *text, i16 kind) {
    return gClients.doImport ? gClients.doImport(text, kind) : 1;
}

u32 DownloadStructure(const char *code) {
    return gClients.importPdbFromRCSB ? gClients.importPdbFromRCSB(code) : 1;
}

} // namespace ormex
