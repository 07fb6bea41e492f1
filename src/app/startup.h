// Start-up, the event loop and shutdown of the program, the open-document and quit
// events, and the installation folders found at start.
#pragma once
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/frame_state.h"
#include "energy/problem_file.h"
#include "platform/desktop.h"
#include "platform/types.h"

namespace ormex {

// gTheEnd, which ends the event loop, is in core/frame_state.h.

// Counters of the numbered temporary files of the run (CleanUp deletes them).
// gNbPDBin (the load logs "inputlog<n>.txt") is in core/frame_state.h.
extern u32 gNbAlignWind; // "AlignPrv<n>.txt"
// gNbError_list ("error_list<n>.txt") is the force-field assembly's: energy/problem_file.h.
extern u16 gNbLoopsDone; // "_loops_<n>"

// The program: start-up, event loop, shutdown. Returns the exit status.
//   ormex [DOCUMENT...]
//   ormex --headless [--replay FILE] [DOCUMENT...]
int AppMain(int argc, char **argv);

// Creates the start-up state: the settings blocks, no layer (the entries in use put back in
// their empty state; the table starts in it), the empty alignment table, the first window geometry,
// the map slots, the start values and then the factory values (InitDefaultSettings). 1 when
// complete, 0 when a block could not be set up.
u32 InitGlobals();
// The desktop back end's installer (platform/desktop.h), registered by main before AppMain:
//   ormex::SetDesktopInstaller(ormex::LoadDesktopPlatform);
//   return ormex::AppMain(argc, argv);
// Without one, only headless runs are possible.
using DesktopInstaller = DesktopStart (*)(int argc, char **argv);
void SetDesktopInstaller(DesktopInstaller installer);

// Where a run keeps things. `data` is the installation's read-only data (_stuff_, the
// default usrstuff, examples); `user` the user's own folder, holding usrstuff (preferences,
// recent files, matrices, colour files), download and scripts; `temp` the folder holding
// the runs' private temporary folders. With ORMEX_HOME all three are that folder (temp its
// "temp" subfolder).
struct RunFolders {
    std::string data;
    std::string user;
    std::string temp;
    bool split = false; // the user's and the temporary folders are apart from the data
};
// Every folder inside one home folder: the layout of ORMEX_HOME and of the tests.
RunFolders FoldersInHome(const std::string &home);
// The folders of this run: ORMEX_HOME when set (FoldersInHome). Otherwise the data is the
// executable's folder when it holds _stuff_ (a build tree), else <exe>/../share/ormex (an
// installed tree); the user's folder is $XDG_CONFIG_HOME/ormex (an absolute
// XDG_CONFIG_HOME; else ~/.config/ormex); temp is $XDG_RUNTIME_DIR/ormex (an absolute,
// existing XDG_RUNTIME_DIR; else /tmp/ormex-<uid>).
RunFolders FindRunFolders(const char *argv0);

// Result of the installation check.
struct InstallCheck {
    int failed = 0;                 // 0: the check passed; else the step that failed (1 to 9)
    std::string message;            // the fatal message of that step
    std::vector<std::string> notes; // non-fatal notes (bonds.prm, ALA.tpl)
};
// Checks the installation folders in the fixed order and fills the folder records. Creates
// download, temp and scripts when missing, and on a user's first run (folders.split, no
// usrstuff in folders.user yet) makes usrstuff from the installed defaults in folders.data.
// What it makes it reaches along links of the running user or root only, and what a run as
// root makes in a folder of another user is given that user (owner and group of the folder
// it is made in: MakeOwnFolder, platform/own_folder.h), so that the user's own runs go on.
// The temporary folder of split folders is private: made with mode 0700, refused when it is
// not a directory of this user's own (a link, another user's). Where the way to the
// temporary folder passes a link or a folder of another user than the running one and root,
// or it is such a user's folder (a run as root with a user's home), the run's temporary
// folder is /tmp/ormex-UID, private, instead: nothing is made in the other user's folders.
// A fatal message names the item and why ("... (PATH: it is a named pipe)"). Writes nothing
// else.
InstallCheck CheckInstallation(const RunFolders &folders);

// Creates this run's private temporary folder (mode 0700) inside the temporary folder
// CheckInstallation chose and makes it the temp folder of FolderPath(gTempParID); false when
// it cannot be made, with *fatal (when given) the fatal message naming the folder and why.
bool MakeRunTempFolder(const RunFolders &folders, std::string *fatal = nullptr);
// Removes this run's private temporary folder and all it holds.
void RemoveRunTempFolder();

i32 OpenAppEvent();
// Documents opened from outside (the command line): each path in turn (made absolute), as
// the open-document event does. A full layer table stops the loop with a note. A document
// that cannot be opened is reported and sets gDocumentNotOpened.
i32 OpenDocEvent(const std::vector<std::string> &paths);
// Some document given from outside could not be opened (a headless run then ends with a
// non-zero status).
extern bool gDocumentNotOpened;
i32 PrintEvent();
i32 QuitEvent();
// Disposes of all layers and windows and sets gTheEnd.
void DoQuit();
// File > Quit: leaves hardware stereo first, then as QuitEvent.
void DoMenuQuit();
// The shutdown after the loop: recent files, preferences, freed blocks, text windows closed,
// temporary files removed.
void CleanUp();

// A preferences document opened from outside (a ".prf" file): asks before it replaces the
// settings, and asks again before it changes the servers, the user name or the e-mail
// address (No is the default of both). False when the file was refused as damaged; true
// otherwise (also when the user declined).
bool OpenPrefsDocument(const char *path);
// Removes what runs of this user that are gone left behind: their private folders
// run-PID-XXXXXX in the temporary folder CheckInstallation chose (exactly as MakeRunTempFolder
// names them) and the temporary files of interrupted replacements (RemoveStaleStagingFiles: exactly
// .NAME.ormex-PID-XXXXXX) in the folders the program writes (usrstuff, its matrix folder,
// download, scripts, temp), both only when process PID is gone. Folders of runs still alive
// stay, and so does every file or folder whose name only resembles one. Answers how many
// folders and files went.
int RemoveLeftoversOfDeadRuns(const RunFolders &folders);

// Asked before a batch command file opened from outside runs; answers true to run it.
bool ConfirmOutsideScript(const char *path);
// Scripts named on the command line of a headless run are the user's own request: they run
// without the question (each path once).
void TrustCommandLineScripts(const std::vector<std::string> &paths);

} // namespace ormex
