// The recent-files list and its file recfiles.ini.
#include "app/recent.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/files.h"
#include "app/map_window.h"
#include "app/menus.h"
#include "app/opening.h"
#include "app/windows.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "model/records.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"

namespace ormex {

const char *const kRecentFileName = "recfiles.ini";
RecentFileEntry gRecentFiles[kRecentSlots];
u8 gCanAddRecentFile = 1;
u32 gLastFileOpenParID = 0;
i16 gLastFileOpenvRefNum = 0;

namespace {
GlobalResetRegistrar gResetRecent(&InitRecentFiles, 50);
// The list is empty from the start of the program, before any reset.
struct InitialRecentFiles {
    InitialRecentFiles() { InitRecentFiles(); }
} gInitialRecentFiles;

// The files this run added since it last wrote the list, oldest first: what it puts on top
// of the list another run of the installation may have written meanwhile.
std::vector<RecentFileEntry> gUnsavedAdditions;

bool Listed(const RecentFileEntry &n) {
    for (int i = 0; i < kRecentShown; ++i) {
        const RecentFileEntry &e = gRecentFiles[i];
        if (std::strcmp(e.path, n.path) == 0 && e.dirID == n.dirID && e.vRefNum == n.vRefNum)
            return true;
    }
    return false;
}

// The entry becomes the newest of the list unless it is listed already; false then.
bool PutOnTop(const RecentFileEntry &n) {
    if (Listed(n)) return false;
    for (int i = kRecentShown - 1; i > 0; --i)
        gRecentFiles[i] = gRecentFiles[i - 1];
    gRecentFiles[0] = n;
    return true;
}

// An empty slot: no file, shown as "-".
void ClearSlot(RecentFileEntry &e) {
    std::memset(&e, 0, sizeof e);
    std::strcpy(e.path, "-");
    e.kind = '-';
}

bool IsMapKind(char kind) {
    return kind == 'd' || kind == 'M' || kind == '4';
}

// One line by the program's line rule, at most max - 1 characters kept; false at the end
// of the file. *cut tells a line longer than that.
bool ReadLine(FILE *f, char *buf, std::size_t max, bool *cut = nullptr) {
    LineSource src(f);
    const LineRead r = ReadTextLine(src, buf, max);
    if (cut) *cut = r.cut;
    return r.got;
}

} // namespace

void InitRecentFiles() {
    for (RecentFileEntry &e : gRecentFiles)
        ClearSlot(e);
    gUnsavedAdditions.clear();
    gCanAddRecentFile = 1;
    gLastFileOpenParID = 0;
    gLastFileOpenvRefNum = 0;
}

namespace {

// Reads the entries of the list from f (open at its start): 0, or 1 when f is null.
u32 LoadRecentFilesFrom(FILE *f) {
    if (!f) return 1;
    if (std::fgetc(f) != 'M') {
        std::fclose(f);
        return 0;
    }
    for (RecentFileEntry &e : gRecentFiles) {
        const int kind = std::fgetc(f);
        if (kind == EOF) break;
        char line[sizeof e.path];
        bool cut = false;
        if (!ReadLine(f, line, sizeof line, &cut)) break;
        char numbers[32];
        if (!ReadLine(f, numbers, sizeof numbers)) break;
        // A path too long for the entry is not kept shortened (it would open another file):
        // the slot stays empty.
        if (cut) {
            ClearSlot(e);
            continue;
        }
        long dir = 0;
        int vol = 0;
        std::sscanf(numbers, "%ld %d", &dir, &vol);
        e.kind = static_cast<char>(kind);
        std::memcpy(e.path, line, sizeof e.path);
        e.dirID = static_cast<u32>(dir);
        e.vRefNum = static_cast<i16>(vol);
    }
    std::fclose(f);
    return 0;
}

// The program's own list at path, read from the very file the rule looks at (through the
// descriptor of the folder it was found in, never the path again): 0 when read, 1 when it
// is refused (*own says why), missing or cannot be opened.
u32 LoadOwnRecentFiles(const std::string &path, OwnFileCheck *own) {
    const int fd = OpenOwnFileToRead(path, own);
    FILE *f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (!f && fd >= 0) close(fd);
    return LoadRecentFilesFrom(f);
}

} // namespace

std::string LoadRecentFilesAtStart(const char *path) {
    if (!path || !path[0]) return "";
    OwnFileCheck own;
    LoadOwnRecentFiles(path, &own);
    if (own.usable) return "";
    return "The list of recent files " + PathForNote(path) + " is left as it is: " + own.reason +
           ". It is neither read nor written in this run.";
}

u32 LoadRecentFilesNames(const char *path) {
    if (!path) path = gPathAndFilename;
    return LoadRecentFilesFrom(OpenRegularFile(path));
}

void UpdateRecentFilesNames() {
    MenuRef file = GetMenuHandle(kMenuFile);
    if (!file) return;
    for (int i = 0; i < kRecentShown; ++i) {
        const i16 item = static_cast<i16>(kFileFirstRecent + i);
        if (item > CountMenuItems(file)) break;
        // A menu item stays one short line: a long path keeps its beginning and the file's
        // name (the entry keeps the whole path).
        SetMenuItemText(file, item, ShortPathForField(gRecentFiles[i].path, kRecentItemChars));
        if (RecentSlotHoldsFile(i))
            EnableMenuItem(file, item);
        else
            DisableMenuItem(file, item);
    }
}

bool RecentSlotHoldsFile(int slot) {
    if (slot < 0 || slot >= kRecentShown) return false;
    const RecentFileEntry &e = gRecentFiles[slot];
    return e.kind != '-' && e.kind != 0 && e.path[0] != 0 && std::strcmp(e.path, "-") != 0;
}

bool RecentFilesUnsaved() {
    return !gUnsavedAdditions.empty();
}

u32 SaveRecentFilesNames(const char *path) {
    if (!path) path = gPathAndFilename;
    const std::string target = path;
    // The program's own file: a list the program may not replace is left as it is.
    if (!CheckOwnFile(target).usable) {
        errno = EPERM;
        return 1;
    }
    // Runs sharing the installation share the list: under the lock of its folder, read what
    // is there now and put this run's additions on top, so that no run loses another's.
    FolderLock lock(target);
    // A quit signal ended the wait for another run's lock: nothing is written, and this
    // run's additions stay unsaved (the quit says so).
    if (lock.StoppedByQuitSignal()) {
        errno = EINTR;
        return kSaveStoppedByQuitSignal;
    }
    RecentFileEntry mine[kRecentSlots];
    std::memcpy(mine, gRecentFiles, sizeof mine);
    for (RecentFileEntry &e : gRecentFiles)
        ClearSlot(e);
    OwnFileCheck own;
    bool read = LoadOwnRecentFiles(target, &own) == 0;
    if (read) {
        read = false;
        for (int i = 0; i < kRecentShown; ++i)
            read = read || RecentSlotHoldsFile(i);
    }
    if (read) {
        for (const RecentFileEntry &e : gUnsavedAdditions)
            PutOnTop(e);
    } else {
        std::memcpy(gRecentFiles, mine, sizeof mine);
    }
    RecentFileEntry &last = gRecentFiles[kRecentSlots - 1];
    last.kind = 'd';
    std::strcpy(last.path, "last_dir");
    last.dirID = gLastFileOpenParID;
    last.vRefNum = gLastFileOpenvRefNum;
    std::string text = "M";
    for (const RecentFileEntry &e : gRecentFiles) {
        char numbers[48];
        std::snprintf(numbers, sizeof numbers, "%ld %d\n",
                      static_cast<long>(static_cast<i32>(e.dirID)), static_cast<int>(e.vRefNum));
        text += e.kind;
        text += e.path;
        text += '\n';
        text += numbers;
    }
    // A list that is already the file's text is not written again (no staged copy, no flush).
    std::string onDisk;
    const u32 written =
        (ReadOwnFile(target, &onDisk, text.size() + 1, &own) && onDisk == text) ||
                ReplaceOwnFile(target,
                               [&text](int fd, const std::string &) {
                                   return WriteAllToFd(fd, text.data(), text.size());
                               })
            ? 0
            : 1;
    if (written == 0) gUnsavedAdditions.clear();
    const int error = errno; // why the write failed, for the caller's note
    UpdateRecentFilesNames();
    errno = error;
    return written;
}

std::string RecentFilesNotSavedReason(const std::string &path, int error) {
    if (error == EPERM) {
        const OwnFileCheck own = CheckOwnFile(path);
        if (!own.usable) return own.reason;
    }
    return SystemReason(error);
}

void AddRecentFile(u8 kind) {
    AddRecentPath(gPathAndFilename, kind);
}

void AddRecentPath(const char *path, u8 kind) {
    // A path too long for an entry is not recorded (a shortened one would open another
    // file); the opening that got it has refused it already.
    if (!gCanAddRecentFile || !path || !PathFits(path)) return;
    // Each entry is one line of recfiles.ini: a path with a line end (or another control
    // character) is not recorded, so that no file name can add entries of its own.
    for (const char *p = path; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F) return;
    }
    RecentFileEntry first{};
    static_assert(sizeof first.path >= kPathMax);
    std::snprintf(first.path, sizeof first.path, "%s", path);
    first.dirID = gLastFileOpenParID;
    first.vRefNum = gLastFileOpenvRefNum;
    first.kind = static_cast<char>(kind);
    if (!PutOnTop(first)) return;
    gUnsavedAdditions.push_back(first);
    UpdateRecentFilesNames();
    // Saved at once when it can be; otherwise the quit says that the list could not be saved,
    // naming the file and why (a path too long for the path buffers is not written).
    const std::string list = FolderFilePath(gUsrStuffParID, kRecentFileName);
    if (!list.empty() && PathFits(list)) SaveRecentFilesNames(list.c_str());
}

void DoOpenRecentFile(i16 slot, u8 option) {
    if (!RecentSlotHoldsFile(slot)) return;
    const RecentFileEntry entry = gRecentFiles[slot];
    if (IsMapKind(entry.kind) && (GraphicWind.window == nullptr || nbLayer < 0)) {
        ShowMessage("please load a pdb file before loading an edm", 0);
        return;
    }
    // Opened only to see that it is there (and is a file: a named pipe would block).
    std::string why;
    FILE *f = OpenRegularFile(entry.path, &why);
    if (!f) {
        const std::string text =
            errno == ENOENT ? std::string("file not found: ") + entry.path
                            : std::string("Cannot open file: ") + entry.path + " (" + why + ")";
        ShowMessage(text.c_str(), 0);
        return;
    }
    std::fclose(f);
    gCanAddRecentFile = 0;
    std::snprintf(gPathAndFilename, kPathMax, "%s", entry.path);
    switch (entry.kind) {
    case 'P':
        OpenDocumentFile(entry.path, option);
        gMustRedrawWindow |=
            kRedrawGraphic | kRedrawAlignment | kRedrawLayersInfo | kRedrawCommunication;
        break;
    case 'r':
    case 'D':
        OpenDocumentFile(entry.path, option, entry.kind == 'r' ? 1 : 2);
        break;
    case 'm':
        DoOpenMol();
        break;
    case 'd':
    case '4':
    case 'M':
        LoadMapOfKind(entry.kind, entry.path);
        break;
    default:
        break;
    }
    gCanAddRecentFile = 1;
}

} // namespace ormex
