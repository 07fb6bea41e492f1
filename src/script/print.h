// The print statements: print a value, print on a file variable, and the switch between
// standard output and alerts.
#pragma once
#include <cstdio>
#include <string>

#include "script/commands.h"

namespace ormex {

// The text a print statement writes for a value (at most 159 characters; a selection,
// matrix, file or surface value prints as an empty line).
std::string PrintText(const ScriptValue &v);
void RunPrint(int pattern, const ScriptCommandArgs &args);

} // namespace ormex

namespace ormex {

// "$f = open file <path> [in usrstuff|download|temp] [for writing|appending|reading]".
//
// The stream is a plain one into the file: opening for writing empties (or creates) the file
// at once, appending writes at its end, and every "print on" is flushed, so the file holds
// what was printed as soon as the statement ends, also when the run stops after it. Only
// regular files are opened. The stream stays open until "close file", a new open into its
// variable or the interpreter's reset.
extern const std::vector<const char *> kOpenFilePatterns;
ScriptValue OpenFileValue(int pattern, const ScriptCommandArgs &args);
// The failure of the last open, once the file variable holds its (null) stream: the
// language's words, the file's absolute path and the system's reason ("can't open file for
// writing /data/out.txt: Permission denied."); empty when the open succeeded. Taking it
// clears it.
std::string TakeOpenFailure();
// Closes a stream that file variables held.
void CloseScriptStream(std::FILE *stream);
// Clears the stream from every file variable that holds it (before it is closed): a read or
// print through any copy then stops with "... the file is closed".
void ForgetScriptStream(std::FILE *stream);
// "$s = readln from file $f", "$s = readln from user <prompt>".
ScriptValue ReadLineValue(int pattern, const ScriptCommandArgs &args);
// "eof($f)": 1 when no line is left to read from the file variable (readln would give the
// empty string of the end of the file), 0 when one is, even an empty one.
ScriptValue EndOfFileValue(const ScriptValue &f);

} // namespace ormex
