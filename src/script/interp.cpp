// The interpreter's state, its reset, running a script and how errors and notices show.
#include "script/interp.h"

#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"
#include "script/menus.h"
#include "script/output.h"
#include "script/scanner.h"
#include "script/selections.h"
#include "script/vars.h"

int yyparse();

namespace ormex {

ScriptValue gVar[kScriptVarSlots];
i32 gExecBlock = 1;
u8 gAutoRefresh = 1;
u8 UseStdOut = 0;
ScriptPosition gScript_stop = {0, 1};
i32 gScriptStopLine = 1;
ScriptPosition gScriptStopStart = {0, 1};
i16 scriptReturnValue = 0;
u8 returnFromMenu = 0;
ScriptBlock gBlock[kScriptMaxBlockDepth + 1];
i32 gCurBlock = 0;
ScriptPosition gScriptLoop[kScriptLoopSlots];
u8 gScriptLoopIsDo[kScriptLoopSlots];
i32 gScriptCurLoop = 0;
ScriptLabel gScriptLabel[kScriptMaxLabels];
i32 gNbScriptLabel = 0;
ScriptLabel gSubroutine[kScriptMaxSubDepth];
i32 gSubBlockBase[kScriptMaxSubDepth];
i32 gSubDepth = 0;
u8 mustBreak = 0;
u8 expect_left_curly = 0;
ScriptRef gStack[kScriptRefStack];
i32 gStackDepth = 0;
u8 newvar = 0;
i32 selDepth = 0;

namespace {

i32 gLastResult = 0;
i32 gLastFailedResult = 0;
bool gRunning = false;

// The last stop that ended a run, until the interpreter's reset (the state it left is gone
// then): the file it stopped in and the places a click on its line or the next resumes at.
struct StoppedRun {
    FileIdentity file;    // recorded while a stop is kept
    i32 line = 0;         // the stop's line
    ScriptPosition start; // the stop statement
    ScriptPosition after; // right after it
};
StoppedRun gStopped;

FileIdentity StreamIdentity(std::FILE *file) {
    return file ? IdentityOfOpenFile(fileno(file)) : FileIdentity{};
}

// Whether file is the file the stop that ended a run stood in (however it was opened: the
// same device and inode).
bool IsStoppedFile(std::FILE *file) {
    if (!gStopped.file.recorded) return false;
    const FileIdentity id = StreamIdentity(file);
    return id.recorded && id.device == gStopped.file.device && id.inode == gStopped.file.inode;
}

} // namespace

ScriptValue MakeString(const char *text) {
    ScriptValue r{};
    r.type = kScriptString;
    std::snprintf(r.value.s, sizeof r.value.s, "%s", text);
    return r;
}

ScriptValue MakeMatrix(const Matrix53 &m) {
    ScriptValue r{};
    r.type = kScriptMatrix;
    std::memcpy(r.value.m, m.m, sizeof r.value.m);
    return r;
}

Matrix53 MatrixOf(const ScriptValue &v) {
    Matrix53 m;
    std::memcpy(m.m, v.value.m, sizeof m.m);
    return m;
}

void InitScriptMemory() {
    yylineno = 0;
    gAutoRefresh = 1;
    gExecBlock = 1;
    gCurBlock = 0;
    gBlock[0] = ScriptBlock{0, 0, 0, 0};
    gScriptCurLoop = 0;
    gNbScriptLabel = 0;
    gStackDepth = 0;
    selDepth = 0;
    nbSelVar = 0;
    UseStdOut = 0;
    mustBreak = 0;
    expect_left_curly = 0;
    // A run that stopped inside a subroutine leaves its return point behind: a new script
    // starts without it.
    gSubDepth = 0;
    // The blocks and loops a stop left open are gone: a click no longer resumes after it.
    gStopped.file = FileIdentity{};
    // Array storage and open files of the variables are released, not forgotten.
    ReleaseVariables();
    for (ScriptValue &v : gVar)
        v = ScriptValue{};
}

void freeScriptMemeory() {
    FreeArrays();
    DeleteScriptMenus();
}

i32 yyerror(const char *message) {
    std::string text;
    AppendFormat(text, "Error: %s found '%s' on line %d\n", message, yytext, yylineno);
    ShowMessage(text.c_str(), 0);
    return 1;
}

void ScriptFail(const char *message) {
    yyerror(message);
    throw ScriptError{1};
}

void ScriptSyntaxError() {
    yyerror("syntax error");
    throw ScriptError{1};
}

void ScriptFailf(const char *format, ...) {
    std::string text;
    va_list ap;
    va_start(ap, format);
    AppendFormatV(text, format, ap);
    va_end(ap);
    ScriptFail(text.c_str());
}

void NeedTextRoom(std::size_t length, int max) {
    if (length > static_cast<std::size_t>(max))
        ScriptFailf("string longer than %d characters", max);
}

void ScriptNotice(const char *text) {
    if (UseStdOut) {
        std::fprintf(ScriptOut(), "%s\n", text);
        std::fflush(ScriptOut());
    } else {
        ShowMessage(text, 0);
    }
}

namespace {

i32 gEndResult = 0; // set by the ending statements before the parser accepts

// The path of the script file being read (the link of its descriptor), "" when it is not
// known.
std::string RunningScriptPath() {
    std::FILE *in = ScannerStream();
    if (!in) return "";
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fileno(in));
    char path[PATH_MAX];
    const ssize_t n = readlink(link, path, sizeof path);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path) return ""; // none, or cut
    return std::string(path, static_cast<std::size_t>(n));
}

} // namespace

void StopScriptForQuit(const char *notice) {
    // The notice goes where the script's notices go (an alert, which a program asked to quit
    // no longer shows, or standard output); what was not done goes on a headless run's output
    // whatever the script chose.
    ScriptNotice(notice);
    const std::string path = RunningScriptPath();
    SayStoppedByQuitSignal((path.empty() ? std::string("the script") : "the script " + path) +
                           " was not run to its end (stopped at line " + std::to_string(yylineno) +
                           ")");
    throw ScriptError{2};
}

void SetRunResult(i32 result) {
    gEndResult = result;
}

void NoteStopForResume() {
    gStopped.file = StreamIdentity(ScannerStream());
    gStopped.line = gScriptStopLine;
    gStopped.start = gScriptStopStart;
    gStopped.after = gScript_stop;
}

ScriptPosition ResumePoint(std::FILE *file, ScriptPosition lineStart) {
    if (!IsStoppedFile(file)) return lineStart;
    if (lineStart.line == gStopped.line + 1) return gStopped.after;
    if (lineStart.line == gStopped.line && gStopped.start.line == gStopped.line &&
        gStopped.start.pos > lineStart.pos)
        return gStopped.start;
    return lineStart;
}

i16 DoRunScript(std::FILE *file, i32 mode) {
    scriptReturnValue = 3;
    if (gRunning) {
        // The parser's state is the run's own: a script cannot start another one.
        ShowMessage("A script is already running.", 0);
        return scriptReturnValue;
    }
    if (!file) return scriptReturnValue;
    if (mode == 1) {
        yyrestart(file);
        std::rewind(file);
        yylineno = 1;
        lastinstruction = 0;
        lastinstructionLine = 1;
    } else if (mode == 0) {
        yyrestart(file);
        if (fseeko(file, static_cast<off_t>(gScript_stop.pos), SEEK_SET) != 0) std::clearerr(file);
        yylineno = gScript_stop.line;
        lastinstruction = gScript_stop.pos;
        lastinstructionLine = gScript_stop.line;
    }
    gRunning = true;
    gEndResult = 0;
    BeginRunState();
    i32 r;
    try {
        r = yyparse();
        if (r == 0) r = gEndResult;
    } catch (const ScriptError &e) {
        r = e.result;
    }
    ReleaseParserStacks();
    EndRunState();
    gRunning = false;
    gLastResult = r;
    // Whatever road ran the script (a batch file, a menu, a click on a line of its window,
    // from the top or resumed), one that did not end normally fails a headless run.
    if (r != 0) gLastFailedResult = r;
    return scriptReturnValue;
}

bool ScriptIsRunning() {
    return gRunning;
}

i32 LastScriptResult() {
    return gLastResult;
}

i32 LastFailedScriptResult() {
    return gLastFailedResult;
}

namespace {
void ResetScriptGlobals() {
    InitScriptMemory();
    gScript_stop = {0, 1};
    gScriptStopLine = 1;
    gScriptStopStart = {0, 1};
    gStopped = StoppedRun{};
    returnFromMenu = 0;
    gLastResult = 0;
    gLastFailedResult = 0;
    yyrestart(nullptr);
}
GlobalResetRegistrar gResetScript(&ResetScriptGlobals, 50);
} // namespace

} // namespace ormex
