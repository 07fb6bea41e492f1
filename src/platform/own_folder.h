// The program's own folders (the user's folder, usrstuff, download, scripts, the folder of
// the runs' temporary folders) are found by paths the program builds from its environment
// (ORMEX_HOME, HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR). On such a path a link is followed
// only when it belongs to the running user or to root: a run as root in a user's home never
// follows the user's link, at any level of the path, into a folder the user could not write.
// The way is walked one component at a time from a descriptor of the folder reached (each
// step opened with O_NOFOLLOW), so a link put on the way meanwhile is seen, never followed
// by the path again.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/beneath.h"

namespace ormex {

// How far the way to a folder goes.
struct FolderWay {
    OwnedFd reached; // the deepest folder of the way that exists (O_PATH), -1 when none
    std::vector<std::string> missing; // the components below it that do not exist (empty:
                                      // `reached` is the folder itself)
    std::string refusedLink;          // the path of a link of another user the walk did not follow
    // A folder that holds the folder (the folder itself not counted) belongs to another user
    // than the running one and root: that user may put a folder of their own in its place.
    bool othersHoldIt = false;
    // The folder itself, walked to its end, belongs to another user than the running one and
    // root.
    bool othersOwnIt = false;
    int error = 0; // the system's reason of any other stop (a file on the way, ELOOP, EACCES)
};
// Walks the way to the folder at path (absolute, or relative to the current folder).
FolderWay WalkToOwnFolder(const std::string &path);

// Why the way could not be walked to its end, in words ("" when it was): the link of another
// user, a missing folder, the system's reason.
std::string FolderWayProblem(const FolderWay &way);

// Opens the folder at path (O_PATH | O_DIRECTORY) by WalkToOwnFolder: -1 with *why (when
// given) saying in words why not.
int OpenOwnFolder(const std::string &path, std::string *why = nullptr);

// Makes the folder at path with mode (less the umask), and each missing folder on the way.
// A folder a run as root makes in a folder of another user is given that folder's owner and
// group, so that its owner's own runs can use it. True when the folder exists at the end,
// with *opened (when given) the folder as the walk reached it (as OpenOwnFolder opens it);
// false with *why in words.
bool MakeOwnFolder(const std::string &path, mode_t mode, std::string *why,
                   OwnedFd *opened = nullptr);

// Gives the folder open as madeFd, which this run just made in the folder open as parentFd,
// and all it holds, the owner and group of parentFd when the run is root's and the parent
// belongs to another user; nothing otherwise. A folder that is not the running user's (put
// in its place before it was opened) is left as it is. False with errno when a change failed.
bool GiveToFolderOwner(int parentFd, int madeFd);

// Keeps the program's own file at path (one it reads under a name of its own and never writes:
// the element radii, the custom colours, the loop constraints of usrstuff) bound for the rest
// of the run: each open of the path for reading (OpenNamedFile, platform/beneath.h, and so
// every reader of core/fileutil.h) reads the very file the rule of the program's own files
// looks at (OpenOwnFileToRead, platform/atomic_file.h: its folder reached along links of the
// running user or root only, the file found beneath it or through the running user's own
// links), never the path again. A file the rule refuses does not open (EPERM).
void KeepOwnFileBound(const std::string &path);

// What a name of this mode is, in words for a note: "a folder", "a link", "a named pipe",
// "a device", "a socket", "a file", else "not a regular file".
std::string KindInWords(mode_t mode);

} // namespace ormex
