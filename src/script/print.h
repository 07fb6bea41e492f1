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
// A file opened for writing is staged like every other file a script writes: its stream
// fills a temporary file beside the target (platform/atomic_file.h), which replaces the
// target when the stream is closed (close file, a new open into its variable, the release
// of the interpreter) or, for a stream still open, when the run that opened it ends normally
// (the stream then goes on writing into the file in place). It replaces the target only when
// every write reached it: a print that fails drops it at once, and so does a run that ends by
// an error, "stop" or a quit signal (which names each file it did not write); the target then
// keeps its former content. A file the script is writing, opened again for reading or
// appending before its stream is closed, is that temporary file: the script reads back what
// it printed and what it appends stays in it.
extern const std::vector<const char *> kOpenFilePatterns;
ScriptValue OpenFileValue(int pattern, const ScriptCommandArgs &args);
// The failure of the last open, once the file variable holds its (null) stream; null when
// the open succeeded. Taking it clears it.
const char *TakeOpenFailure();
// Closes the stream of a file variable; a staged file is put in place first. False (said
// with "Cannot create file PATH") when it could not be: the target stays as it was.
bool CloseScriptStream(std::FILE *stream);
// A write through the stream failed: its staged file is dropped (the target stays as it was),
// and the stream and those appending to the same file are closed and cleared from every
// variable.
void DropScriptStream(std::FILE *stream);
// The end of a run: after a normal end, the staged files of streams still open are put in
// place and their streams stay open. After an error, "stop" or a quit signal, they are
// dropped (the targets keep their former text), their streams and the streams appending to
// them closed and forgotten in every variable (ForgetScriptStream), and each target is named
// ("File not written ...").
void EndScriptRunFiles(bool endedNormally);
// Clears the stream from every file variable that holds it (before it is closed): a read or
// print through any copy then stops with "... the file is closed".
void ForgetScriptStream(std::FILE *stream);
// "$s = readln from file $f", "$s = readln from user <prompt>".
ScriptValue ReadLineValue(int pattern, const ScriptCommandArgs &args);
// "eof($f)": 1 when no line is left to read from the file variable (readln would give the
// empty string of the end of the file), 0 when one is, even an empty one.
ScriptValue EndOfFileValue(const ScriptValue &f);

} // namespace ormex
