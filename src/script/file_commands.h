// The commands of scripts that read and write files: closing and clearing file variables,
// saving structures, sequences, alignments and surfaces, exporting the view, and loading
// structures, sequences, texts, surfaces and maps.
//
// Every file a script writes replaces its target only once all of it was written (a failed
// write leaves the former file as it was). A name given with a folder keyword ("in temp",
// "from usrstuff" ...) must stay inside that folder; a name without one is used as written
// (relative to the program's current folder), never expanded by a shell.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/beneath.h"
#include "script/commands.h"

namespace ormex {

// A file a script names. A name given with a folder keyword ("usrstuff", "download", "temp";
// "" for none: the name itself, used as written) must stay inside that folder: a name that
// would leave it (absolute, empty, or with a ".." component) stops the script with "<what>:
// the name must stay inside the folder.", and so does one whose real path leads out of it
// through a link ("<what>: PATH: it leads to ..., outside the folder ...") or whose way holds a
// link that names a full path. While this object lives the name is bound beneath the folder
// (FolderBoundName, platform/beneath.h): every open and save of Path() resolves it one step at
// a time from the descriptor of the folder that the check walked to (never the folder's path
// again), so that a folder on its way swapped for a link
// meanwhile cannot lead it out, and the staging file of a save is made beside its target
// through the same descriptor.
class ScriptFile {
  public:
    ScriptFile(const std::string &name, const std::string &folder, const char *what);
    ~ScriptFile();
    ScriptFile(const ScriptFile &) = delete;
    ScriptFile &operator=(const ScriptFile &) = delete;
    const std::string &Path() const { return path_; }
    // Another name inside the same folder that the statement writes too (the include file
    // beside a scene), checked and bound as the first; its path (the name as written when no
    // folder was given).
    std::string AlsoBind(const std::string &name);

  private:
    // Checks the name inside the folder (stopping the script as said above) and binds it;
    // its path.
    std::string Bind(const std::string &name);

    std::string path_, base_;
    const char *what_;
    std::vector<std::unique_ptr<FolderBoundName>> bound_;
};

// Puts a path into gPathAndFilename for the routines that take it there; a path that does
// not fit stops the script (FileNameTooLongNote, which names it).
void PutScriptPath(const std::string &path);

// The command table's entries of this file.
std::vector<ScriptCommand> FileCommands();

// "close file $f": closes the stream and forgets it in every variable that holds it, so a
// second close does nothing and a later read or print says that the file is closed.
void CloseFileVariable(const ScriptValue &f);

} // namespace ormex
