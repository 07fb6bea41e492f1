// The print statements: print a value, print on a file variable, and the switch between
// standard output and alerts.
#pragma once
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
extern const std::vector<const char *> kOpenFilePatterns;
ScriptValue OpenFileValue(int pattern, const ScriptCommandArgs &args);
// The failure of the last open, once the file variable holds its (null) stream; null when
// the open succeeded. Taking it clears it.
const char *TakeOpenFailure();
// "$s = readln from file $f", "$s = readln from user <prompt>".
ScriptValue ReadLineValue(int pattern, const ScriptCommandArgs &args);
// "eof($f)": 1 when no line is left to read from the file variable (readln would give the
// empty string of the end of the file), 0 when one is, even an empty one.
ScriptValue EndOfFileValue(const ScriptValue &f);

} // namespace ormex
