// The open and save dialogs. Their contract with the rest of the program is the shared
// path buffer gPathAndFilename: after a successful dialog it holds the chosen file's path.
//
// Saving never destroys the file it replaces before the new content is complete: the new
// content is written to a temporary file in the target's folder, which replaces the target
// only when the writer succeeded (SaveFileThrough, WriteThroughTemporary).
#pragma once
#include <functional>
#include <string>

#include "platform/types.h"

namespace ormex {

// What an open chooser asks for: its title and the files it lists at first (every file is
// one choice away). Other kinds ask for any file.
enum OpenFileKind : u32 {
    kOpenStructureKind = 0, // PDB files
    kOpenAnyKind = 9,
    kOpenSequenceKind = 30, // raw sequences
    kOpenMolKind = 31,      // MOL and SDF compounds
    kOpenScriptKind = 32    // a script to run
};

// showDialog 1: asks for an existing file with the chooser of `kind`; otherwise the path
// already in gPathAndFilename is used. *fileSize gets the file's size. 0 when a file was
// chosen, 1 when cancelled or when the chosen path is too long for the path buffer (said:
// FileNameTooLongNote; nothing is opened).
u32 Open_File(u8 showDialog, u32 kind, u32 *fileSize);

// Asks for the name of a file to write; 0 with its path in gPathAndFilename, 1 when
// cancelled or when the file cannot be created (said: "Cannot create file PATH: REASON.", or
// FileNameTooLongNote for a path too long for the path buffer, and noted as a failed write). A new
// file is created empty; an existing file is left untouched (callers write through
// WriteThroughTemporary so that a failed save keeps it whole).
u32 SaveFile(u16 kind);

// A writer fills the file at the path it is given; 0 on success.
using FileWriter = std::function<int(const char *path)>;

// Writes `target` through a temporary file in the same folder: the writer writes the
// temporary file, which then replaces the target. When the writer fails (or the temporary
// file cannot be made or renamed) the temporary file is removed and the target is left as
// it was. 0 on success, 1 on failure (errno then says why the temporary file could not be
// made or put in place, when the writer did not fail).
u32 WriteThroughTemporary(const std::string &target, const FileWriter &writer);

// The save dialog followed by WriteThroughTemporary: 0 when the file was written (its path
// in gPathAndFilename), 1 when cancelled, 2 when the file could not be written (old file
// kept). A failure is always said: a chosen path too long for the path buffer is refused
// with FileNameTooLongNote before anything is written, the writer says why it failed (writers
// report their own failures), and a temporary file that cannot be made or put in place (a read-only
// or missing folder, a full disk, a chain of links the system cannot resolve) gives the note
// FileNote(cannotCreate, path, the system's reason). Every failure is noted
// (NoteFailedWrite), so a run without a screen then ends with a failure status.
u32 SaveFileThrough(u16 kind, const FileWriter &writer,
                    const char *cannotCreate = "Cannot create file");

// Asks where to save the 3D view as a PNG image and writes it there.
void SavePict(u8 stereoPair);

// Kept for callers of the program's start-up: the dialogs open where the platform chooses.
void SetSFCurVol(i16 volume);
void SetSFCurDir(i32 folderId);

} // namespace ormex
