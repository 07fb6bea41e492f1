// Batch command files: scripts opened from outside the program, run from their top.
#include "script/batch.h"

#include <cstdio>
#include <cstring>

#include "app/clients.h"
#include "core/fileutil.h"
#include "core/ui_services.h"
#include "script/interp.h"
#include "script/menus.h"
#include "script/shell.h"

namespace ormex {

namespace {

// A click on a line of a script's window: line 1 runs it from the top, another line resumes
// it there (right after a stop that the line stands in for).
void RunFromFrame(std::FILE *file, i32 mode, i64 pos, i32 line) {
    if (mode == 0) gScript_stop = ResumePoint(file, ScriptPosition{pos, line});
    DoRunScript(file, mode);
}

} // namespace

u16 IsBatchFile(const char *path) {
    std::FILE *f = path ? OpenRegularFile(path) : nullptr;
    if (!f) return 2;
    char line[kLineMax];
    if (myfgets(f, line) != 0) line[0] = 0;
    std::fclose(f);
    return (std::strcmp(line, "please do") == 0 || std::strcmp(line, "Please Do") == 0) ? 1 : 0;
}

u16 DispatchBatchFile(const char *path) {
    const u16 kind = IsBatchFile(path);
    if (kind == 2) return 1;
    if (kind == 0) return 2;
    if (!PutPathAndFilename(path)) return 1;
    // The script is shown in a text window, which reports its own failure; the run reads
    // the file through a stream of its own, so it does not depend on the window.
    ShowScriptInTextWindow(path);
    std::FILE *f = OpenRegularFile(path);
    if (!f) return 1;
    SetScriptMenuSource(path);
    // A script from outside the program asks before its first shell command; one the user
    // named on the command line does not.
    AskBeforeShellCommands(!gBatchJobNamedByUser);
    DoRunScript(f, 1);
    AskBeforeShellCommands(false);
    std::fclose(f);
    return 3;
}

void InstallScriptClients() {
    FrameClients c;
    c.isBatchJobFile = &IsBatchFile;
    c.dispatchBatchJob = &DispatchBatchFile;
    c.runScript = &RunFromFrame;
    // A script window opened or closed while a script runs (by the script itself: "open
    // text", "close text") leaves the running script's variables and arrays alone.
    c.resetScript = [] {
        if (!ScriptIsRunning()) InitScriptMemory();
    };
    c.releaseScript = [] {
        if (!ScriptIsRunning()) freeScriptMemeory();
    };
    c.batchStatus = &LastFailedScriptResult;
    c.buildScriptMenus = [] { DoCreateScriptListMenu(); };
    InstallFrameClients(c);
}

} // namespace ormex
