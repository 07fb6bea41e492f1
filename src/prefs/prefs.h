// The preferences file: the settings in a versioned text file (Default.prf in usrstuff),
// one value per line, in sections 1.3, 2.0, 2.2, 2.3, 2.6, 2.61, 3.1 and 3.2.
//
// The writer always writes every section, into a temporary file beside the target that
// then replaces it, so that a failed write never leaves a half-written file. The reader
// applies section after section and stops quietly at the first section header it does not
// find; values read are kept within the limits the settings dialogs apply.
//
// The password and session token of the modelling server, and every setting the settings
// table marks as not saved, are never written.
#pragma once
#include "platform/types.h"
#include "settings/settings.h"

#include <string>

namespace ormex {

// Name of the program's own preferences file in usrstuff.
extern const char *const kDefaultPrefsName; // "Default.prf"

// Writes every section from the current settings. 0 when written, 1 when the file cannot
// be created or written (the file at path is then left as it was). A link is written
// through (the file it names is replaced). The program's own file (the one
// ReadOrCreatePrefs was given) is written only where the program may replace it
// (ReplaceOwnFile), and not at all when the start left it as it was (1, errno EPERM). It may be
// shared by several runs of one installation: it is read again under a lock on its folder,
// and each value this run has not changed since it last read or wrote the file keeps what is
// in the file now (another run's change). kSaveStoppedByQuitSignal (errno EINTR): a quit
// signal ended the wait for that lock, and nothing was written.
u32 DoSavePrefs(const char *path);
// Whether a setting changed since the program's preferences file was last read or written,
// or, when the start did not read it (left as it is, damaged, a path too long) and could not
// write it, since the factory settings the run started from (true when ReadOrCreatePrefs was
// never called): what a failed save at quit loses. What the frame records of its windows
// (where each stands, which side windows were open at quit) is not counted: opening and
// closing windows changes it.
bool PrefsChangedSinceSaved();
// DoSavePrefs on "Default.prf" in usrstuff, after a settings dialog's OK; a failure is told
// (CannotSavePrefsNote), a stop by a quit signal left to the quit.
void SavePrefsToDefault();
// Why the preferences could not be saved at path after a failure with the system error
// number `error`: the system's reason, that the path is too long for the path buffers, or,
// for the program's own file, why the program leaves it as it is.
std::string PrefsNotSavedReason(const std::string &path, int error);
// The note of preferences that could not be saved at path: "Cannot save Prefs in PATH: REASON."
// (PrefsNotSavedReason).
std::string CannotSavePrefsNote(const std::string &path, int error);

// Reads a preferences file. 0 when it was read (possibly only in part), 1 when it cannot
// be opened or its first section header is not the 1.3 one (no setting changes then).
u32 ReadPrefs(const char *path);

// Start-up: reads the preferences file at path, the program's own file; when it is missing
// or refused, writes the factory values there. The program reads, writes and sets aside only
// what it may replace in the file's folder (CheckOwnFile, platform/atomic_file.h): a refused
// file is first kept beside it as NAME.bak (a previous backup is replaced) when it is a
// regular file of the running user inside the folder. Anything else (a link out of the
// folder that is not all the running user's own, a folder, a device, another user's file that
// cannot be read) is left exactly as it is: the factory settings are used, and DoSavePrefs
// writes nothing there in this run. Answers 0 when the file was read; 1 otherwise, with
// *notice holding what to tell the user (empty when there is nothing to tell, as for a first
// start).
u32 ReadOrCreatePrefs(const char *path, std::string *notice);

// The settings that say where the program connects and who the user is to the servers:
// both download servers, the modelling server's addresses, the user name and e-mail
// address, and the folder of local PDB files. A preferences document opened from outside
// changes them only with the user's own consent (see OpenDocEvent).
struct ServerIdentity {
    SocketInfo server{}, server2{};
    std::string submitURL, templateURL, userName, email, pdbPath;
};
ServerIdentity CaptureServerIdentity();
// Puts them back (the open connections' descriptors stay).
void RestoreServerIdentity(const ServerIdentity &id);
bool SameServerIdentity(const ServerIdentity &a, const ServerIdentity &b);

// Keeps read settings within the limits the settings dialogs apply (window sizes, draw
// increment, dot densities, dielectric constants, ...). ReadPrefs calls it.
void LimitSettingsToDialogRanges();

} // namespace ormex
