// The open and save dialogs and saving through a temporary file.
#include "app/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "app/image_export.h"
#include "app/windows.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/write_failures.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"

namespace ormex {

namespace {

u32 SizeOf(const char *path) {
    struct stat st {};
    if (stat(path, &st) != 0) return 0;
    return static_cast<u32>(st.st_size);
}

// The title and the file filters of the open chooser of a kind.
struct OpenChooser {
    const char *title;
    std::vector<FileFilter> filters;
};
OpenChooser ChooserOf(u32 kind) {
    switch (kind) {
    case kOpenStructureKind:
        return {"Open", {{"PDB files", {"pdb", "ent", "brk", "pdb.gz", "ent.gz", "brk.gz", "gz"}}}};
    case kOpenSequenceKind:
        return {"Open",
                {{"Sequence files", {"fasta", "fa", "fas", "faa", "fna", "seq", "pir", "txt"}}}};
    case kOpenMolKind:
        return {"Open", {{"MOL and SDF files", {"mol", "sdf", "sd", "mol.gz", "sdf.gz", "sd.gz"}}}};
    case kOpenScriptKind:
        return {"Run Script", {}};
    default:
        return {"Open", {}};
    }
}

} // namespace

u32 Open_File(u8 showDialog, u32 kind, u32 *fileSize) {
    if (showDialog == 1) {
        gPathAndFilename[0] = 0;
        std::string path;
        const OpenChooser chooser = ChooserOf(kind);
        // A path too long for the path buffer is refused, never shortened (which would
        // name another file).
        if (!ChooseFileToOpen(chooser.title, &path, chooser.filters) || path.empty() ||
            !PutPathAndFilename(path))
            return 1;
    }
    if (fileSize) *fileSize = SizeOf(gPathAndFilename);
    return 0;
}

u32 SaveFile(u16) {
    gPathAndFilename[0] = 0;
    std::string path;
    if (!ChooseFileToSave("Save as", "", &path) || path.empty() || !PutPathAndFilename(path, true))
        return 1;
    // A new name gets an empty file; an existing file is kept until its new content is ready.
    const int fd = open(gPathAndFilename, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
        close(fd);
    } else if (errno != EEXIST) {
        // A file that cannot be created (a read-only or missing folder, a full disk) is said,
        // with its name and why; the caller writes nothing, as when cancelled.
        ReportFailedWrite(FileNote("Cannot create file", path, errno).c_str());
        gPathAndFilename[0] = 0;
        return 1;
    }
    return 0;
}

u32 WriteThroughTemporary(const std::string &target, const FileWriter &writer) {
    if (target.empty() || !writer) return 1;
    const bool ok = ReplaceFileAtomically(
        target, [&writer](int, const std::string &temp) { return writer(temp.c_str()) == 0; });
    return ok ? 0 : 1;
}

u32 SaveFileThrough(u16, const FileWriter &writer, const char *cannotCreate) {
    gPathAndFilename[0] = 0;
    std::string path;
    if (!ChooseFileToSave("Save as", "", &path) || path.empty()) return 1;
    if (!PathFitsOrSay(path, true) || !writer) return 2;
    // A writer that fails has said why; a temporary file that cannot be made (a read-only
    // or missing folder) or put in place (a full disk) is said here.
    bool writerFailed = false;
    const bool ok = ReplaceFileAtomically(path, [&](int, const std::string &temp) {
        writerFailed = writer(temp.c_str()) != 0;
        return !writerFailed;
    });
    if (!ok) {
        if (writerFailed)
            NoteFailedWrite();
        else
            ReportFailedWrite(
                FileNote(cannotCreate ? cannotCreate : "Cannot create file", path, errno).c_str());
        return 2;
    }
    PutPathAndFilename(path);
    return 0;
}

void SavePict(u8 stereoPair) {
    std::string path;
    if (!ChooseFileToSave("Save picture as", "", &path) || path.empty()) return;
    if (!PathFitsOrSay(path, true)) return;
    if (!RenderWithGL || !ctx) {
        ShowMessage("The 3D view is not drawn with OpenGL: there is no image to save", 0);
        return;
    }
    PutPathAndFilename(path);
    // The image replaces the file only once all of it is written (pngout).
    std::string why;
    if (DoSaveGLimage(stereoPair, &why) != 0)
        ReportFailedWrite(FileNote("Cannot save the image in", path, why).c_str());
}

void SetSFCurVol(i16) {}
void SetSFCurDir(i32) {}

} // namespace ormex
