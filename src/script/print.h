// The print statements: print a value, print on a file variable, and the switch between
// standard output and alerts.
#pragma once
#include <string>

#include "script/commands.h"

namespace ormex {

// The text a print statement writes for a value (at most 159 characters; a selection,
// matrix, file or surface value prints as an empty line).
std::string PrintText(const ScriptValue& v);
void RunPrint(int pattern, const ScriptCommandArgs& args);

} // namespace ormex
