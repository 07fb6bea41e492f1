// The commands of scripts that read and write files: closing and clearing file variables,
// saving structures, sequences, alignments and surfaces, exporting the view, and loading
// structures, sequences, texts, surfaces and maps.
//
// Every file a script writes replaces its target only once all of it was written (a failed
// write leaves the former file as it was). A name given with a folder keyword ("in temp",
// "from usrstuff" ...) must stay inside that folder; a name without one is used as written
// (relative to the program's current folder), never expanded by a shell.
#pragma once
#include <string>
#include <vector>

#include "script/commands.h"

namespace ormex {

// The path of a name given with a folder keyword ("usrstuff", "download", "temp"; "" for
// none: the name itself). A name that would leave its folder (absolute, empty, or with a
// ".." component) stops the script with "<what>: the name must stay inside the folder.".
std::string ScriptFilePath(const std::string &name, const std::string &folder, const char *what);

// Puts a path into gPathAndFilename for the routines that take it there; a path that does
// not fit stops the script (FileNameTooLongNote, which names it).
void PutScriptPath(const std::string &path);

// The command table's entries of this file.
std::vector<ScriptCommand> FileCommands();

// "close file $f": closes the stream and forgets it in every variable that holds it, so a
// second close does nothing and a later read or print says that the file is closed.
void CloseFileVariable(const ScriptValue &f);

} // namespace ormex
