// The recent-files list (File menu items 24 to 28) kept in usrstuff/recfiles.ini, and the
// folder of the last file opened.
#pragma once
#include <cstddef>
#include <string>

#include "platform/types.h"

namespace ormex {

constexpr int kRecentSlots = 6; // slots 0-4 the recent files, 5 the last folder
constexpr int kRecentShown = 5;
// The longest text of a recent file's menu item (ShortPathForField).
constexpr std::size_t kRecentItemChars = 80;

// One slot of the list. On this platform folders have no ids: dirID and vRefNum are 0 and
// a file is known by its full path.
struct RecentFileEntry {
    char path[1024]; // NUL-terminated; "-" for an empty slot
    u32 dirID;
    i16 vRefNum;
    char kind; // 'P' structure, 'r' / 'D' raw sequences, 'm' MOL/SDF, 'd' '4' 'M' maps, '-' empty
};
extern const char *const kRecentFileName; // "recfiles.ini" in usrstuff
extern RecentFileEntry gRecentFiles[kRecentSlots];
extern u8 gCanAddRecentFile;   // additions allowed (cleared while a recent file reopens)
extern u32 gLastFileOpenParID; // folder and volume of the file being opened
extern i16 gLastFileOpenvRefNum;

// Every slot empty (path "-", kind '-', numbers 0); additions allowed.
void InitRecentFiles();
// Start-up: reads the list from path, the program's own file, when the program may replace
// it (CheckOwnFile, platform/atomic_file.h); otherwise leaves it exactly as it is (nothing is
// read or written there in this run) and answers what to tell the user, naming it and why.
std::string LoadRecentFilesAtStart(const char *path);
// Reads the list from path (null: the path in gPathAndFilename). 0, or 1 when the file
// cannot be opened. A file that does not begin with 'M' is ignored; slots the file does not
// reach keep their values; a path too long for an entry leaves its slot empty.
u32 LoadRecentFilesNames(const char *path);
// Puts the recent-file paths into File items 24 to 28.
void UpdateRecentFilesNames();
// Slot 5 := the last folder, then the whole list replaces the file at path (null: the path
// in gPathAndFilename). 0, or 1 when it cannot be written (the old file is kept). The list is
// the program's own file: it is written only where the program may replace it
// (ReplaceOwnFile, platform/atomic_file.h), else left as it is (1, errno EPERM). Runs share
// it under the lock of its folder: kSaveStoppedByQuitSignal (errno EINTR) when a quit signal
// ended the wait for that lock, nothing written.
u32 SaveRecentFilesNames(const char *path);
// Why the list could not be saved at path after a failure with the system error number
// `error`: the system's reason, or why the program leaves the file as it is.
std::string RecentFilesNotSavedReason(const std::string &path, int error);
// Whether files were opened since the list was last read or written (what a failed save of
// the list loses).
bool RecentFilesUnsaved();
// Records the file named in gPathAndFilename as the newest entry (unless it is listed
// already), updates the menu and saves the list to usrstuff/recfiles.ini.
void AddRecentFile(u8 kind);
// The same for the file at path (not recorded when too long for an entry).
void AddRecentPath(const char *path, u8 kind);
// Reopens slot 0..4; option is the finish argument of OpenDocumentFile.
void DoOpenRecentFile(i16 slot, u8 option);
// Whether slot 0..4 holds a file.
bool RecentSlotHoldsFile(int slot);

} // namespace ormex
