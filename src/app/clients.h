// What the frame asks of the subsystems above it (the script language and the remote
// services). Each installs its routines at start-up, before the event loop; until then, and
// in the tests of the frame, which link neither, the frame does without: no file is a batch
// command file, no remote job is polled, no script runs and nothing is imported.
#pragma once
#include <cstdio>

#include "platform/types.h"

namespace ormex {

struct FrameClients {
    // Whether the file's first line makes it a batch command file: 1 it is, 0 it is not,
    // 2 it cannot be opened.
    u16 (*isBatchJobFile)(const char *path) = nullptr;
    // Runs a batch command file: 1 cannot open, 2 not a batch file, 3 run.
    u16 (*dispatchBatchJob)(const char *path) = nullptr;
    // Asks the modelling server about the job of jobs-submenu item `item` (slot + 3); with
    // interactive 0 it shows nothing while the job is still running.
    void (*pollRemoteJob)(u16 item, u8 interactive) = nullptr;
    // The script interpreter, for the script windows: runs the script on file from its top
    // (mode 1) or from the start of a line (mode 0: pos, the line's byte offset, and line,
    // its number counted from 1); resets the interpreter (a script opened in a text window);
    // releases its memory (a script window closed).
    void (*runScript)(std::FILE *file, i32 mode, i64 pos, i32 line) = nullptr;
    void (*resetScript)() = nullptr;
    void (*releaseScript)() = nullptr;
    // How the scripts run so far ended (batch command files, from menus, from a line of a
    // script window): 0 all well, else the status of the last that failed (1 a script
    // error, 2 stopped). A headless run exits with it.
    i32 (*batchStatus)() = nullptr;
    // Builds the script menus once the installation folders are known (start-up).
    void (*buildScriptMenus)() = nullptr;
    // Builds the Color menu's Custom Scale submenu once the installation folders are known.
    void (*buildColorMenus)() = nullptr;
    // The Import command with a text and an import kind (1 structure, 6 template structure,
    // 8 raw sequence, 9 sequence entry, 11 database entry ...): 0 done, non-zero when the
    // download could not be started.
    u8 (*doImport)(const char *text, i16 kind) = nullptr;
    // Downloads a structure by its code into the download folder, its path left in
    // gPathAndFilename: 0 the transfer ran, 1 it could not start.
    u32 (*importPdbFromRCSB)(const char *code) = nullptr;
};
// Installs routines; a null entry keeps what was installed before.
void InstallFrameClients(const FrameClients &clients);

// The frame's calls, through what was installed (the script language's DoRunScript,
// InitScriptMemory and freeScriptMemeory; the remote services' DoImport and
// ImportPdbFromRCSB). Without them: no script runs, an import answers 1.
u16 IsBatchJobFile(const char *path);
u16 DispachBatchJob(const char *path);
// While DispachBatchJob runs a file: true when the user named it (a script on the command
// line of a headless run), false when it came from outside the program and was confirmed.
// A script from outside asks before its first shell command.
extern bool gBatchJobNamedByUser;
void PollRemoteJob(u16 item, u8 interactive);
void RunScriptFile(std::FILE *file, i32 mode, i64 pos, i32 line);
void ResetScriptInterpreter();
void ReleaseScriptInterpreter();
i32 BatchJobStatus();
void BuildScriptMenus();
void BuildColorMenus();
u8 ImportEntry(const char *text, i16 kind);
u32 DownloadStructure(const char *code);

} // namespace ormex
