// The shell command of scripts ("system"), and the pause.
//
// "system <string>" hands the string unchanged to /bin/sh -c (stored scripts rely on pipes
// and redirections) and waits for it, showing the progress window once it lasts; Esc stops
// the command and the script. The command inherits no descriptor of the program but its
// standard input, output and error. Its exit status (0-255; 128 + the signal number when a
// signal ended it; -1 when it could not start) is the value of "$r = system ...".
//
// A script that the user did not start (a batch file opened from outside the program, run
// after its own question) asks once before its first shell command; No stops the script.
#pragma once
#include <string>
#include <vector>

#include "script/commands.h"

namespace ormex {

// Whether the scripts run from now on ask before their first shell command.
void AskBeforeShellCommands(bool ask);

// Runs the command through /bin/sh -c and waits for it; the exit status as above. cancelled
// becomes true when the user (Esc) or a quit signal stopped it.
i32 RunShellCommand(const std::string &command, bool *cancelled);

// The command table's entries of this file ("system", "pause").
std::vector<ScriptCommand> ShellCommands();

} // namespace ormex
