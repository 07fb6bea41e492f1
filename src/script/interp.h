// The script interpreter: its state (one interpreter for the whole run, shared by every
// script), running a script file, the reset, and how errors and notices are shown.
#pragma once
#include <cstdio>

#include "script/value.h"

namespace ormex {

// ---- state -----------------------------------------------------------------------------
extern ScriptValue gVar[kScriptVarSlots];
extern i32 gExecBlock;                  // non-zero while statements are executed
extern u8 gAutoRefresh;                 // redraw at once after display statements
extern u8 UseStdOut;                    // notices and print output: 1 standard output, 0 alerts
extern ScriptPosition gScript_stop;     // where a run in mode 0 starts
extern i32 gScriptStopLine;             // the line of the last "stop" read (the notice names it)
extern ScriptPosition gScriptStopStart; // the last statement end before that "stop"
extern i16 scriptReturnValue;
extern u8 returnFromMenu; // a script-menu entry is running (never cleared)

// Block stack: entry 0 is the top level.
struct ScriptBlock {
    i32 owner;
    i32 taken;
    i32 part;
    i64 at = 0; // the reading point when the block opened: which block it is, turn after turn
};
extern ScriptBlock gBlock[kScriptMaxBlockDepth + 1];
extern i32 gCurBlock;

extern ScriptPosition gScriptLoop[kScriptLoopSlots];
extern u8 gScriptLoopIsDo[kScriptLoopSlots]; // the entry is a do-loop's (else a while loop's)
extern i32 gScriptCurLoop;
extern ScriptLabel gScriptLabel[kScriptMaxLabels];
extern i32 gNbScriptLabel;
extern ScriptLabel gSubroutine[kScriptMaxSubDepth];
extern i32 gSubBlockBase[kScriptMaxSubDepth]; // the block depth of each call in progress
extern i32 gSubDepth;
extern u8 mustBreak;
extern u8 expect_left_curly;

// Reference stack: the targets of assignments between their two halves.
struct ScriptRef {
    i32 var;
    i32 i;
    i32 j;
};
extern ScriptRef gStack[kScriptRefStack];
extern i32 gStackDepth;
extern u8 newvar;
extern i32 selDepth;

// ---- running ---------------------------------------------------------------------------
// Runs the script on file: mode 1 from the top, mode 0 from gScript_stop, any other mode
// goes on with the stream the scanner reads. Returns scriptReturnValue (3).
i16 DoRunScript(std::FILE *file, i32 mode);
// Where a run asked to resume at a line start goes on (a click on a line of a script's
// window): lineStart itself, except in the file of the last "stop" (or "silent stop") that
// ended a run, until the interpreter's reset: on the line after the stop's line the run goes
// on right after the stop statement, also when that lies inside the stop's line (the rest of
// a loop body written on one line); on the stop's own line it starts at the stop statement,
// when statements before it share its line (they ran already).
ScriptPosition ResumePoint(std::FILE *file, ScriptPosition lineStart);
// How the last run ended: 0 ended normally ("thank you", "silent stop", the typed-command
// end, a menu entry's return), 1 a script error, 2 "stop" or the parse stack exhausted.
i32 LastScriptResult();
// The result of the last run that did not end normally (0 when none did since the program's
// reset): a headless run ends with it.
i32 LastFailedScriptResult();
// Whether a script is running now (DoRunScript has not returned).
bool ScriptIsRunning();
// The interpreter reset (program start, a script opened in a text window, the header).
void InitScriptMemory();
// Frees the array storage of every variable and removes the script's menu items.
void freeScriptMemeory();

// ---- errors and notices ----------------------------------------------------------------
// Shows "Error: <message> found '<last token>' on line <n>" as an alert; always 1. The
// parser reports its syntax errors and "memory exhausted" through it.
i32 yyerror(const char *message);
// Thrown to end a run at a script error (after its message was shown).
struct ScriptError {
    i32 result = 1;
};
// Shows the message in the error form and ends the run.
[[noreturn]] void ScriptFail(const char *message);
[[noreturn]] void ScriptFailf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The one rule for long texts: a text is never cut without a word. A text on its way in a
// statement (a concatenation, a cast, `(fstring)`, a query) holds at most kScriptTextMax
// characters, a string variable at most kScriptStringMax; a text of `length` characters
// that does not fit the room `max` stops the script with "string longer than MAX
// characters".
void NeedTextRoom(std::size_t length, int max);
// A syntax error found by an action (a word that the grammar takes as any word but the
// statement does not have): shown in the error form, and the run ends.
[[noreturn]] void ScriptSyntaxError();
// A notice of the interpreter: an alert, or a line on standard output with UseStdOut.
void ScriptNotice(const char *text);
// Ends the run because the program was asked to quit (a signal): the notice, as any notice
// of the interpreter, and on a headless run's output what was not done ("Stopped by a quit
// signal: the script PATH was not run to its end (stopped at line N)."); the run's result
// is 2.
[[noreturn]] void StopScriptForQuit(const char *notice);

// Whether statements are executed now.
inline bool Exec() {
    return gExecBlock != 0;
}

} // namespace ormex

namespace ormex {

// ---- the run's own bookkeeping (the interpreter's files) --------------------------------
// The result the ending statement chose (0 or 2), read when the parser accepts.
void SetRunResult(i32 result);
// A "stop" (or "silent stop") ends the run: a later run of the same file may resume after it
// (ResumePoint).
void NoteStopForResume();
// Clears the run's scratch stacks (function arguments, command items) at a run's start
// and end.
void BeginRunState();
void EndRunState();
// Frees the parser's stacks when a script error left them on the heap.
void ReleaseParserStacks();

} // namespace ormex
