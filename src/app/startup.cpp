// Start-up checks, the open-document and quit events, and shutdown.
#include "app/startup.h"
#include "align/msf.h"
#include "maps/maps.h"
#include "render/ribbon_draw.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/clients.h"
#include "app/glcontext.h"
#include "app/menus.h"
#include "app/opening.h"
#include "app/recent.h"
#include "app/text_windows.h"
#include "app/unsaved_layers.h"
#include "app/windows.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/redraw.h"
#include "core/stereo.h"
#include "core/write_failures.h"
#include "energy/energy_params.h"
#include "model/layers.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "platform/atomic_file.h"
#include "platform/own_folder.h"
#include "platform/platform.h"
#include "prefs/prefs.h"
#include "render/colour.h"
#include "render/view_motion.h"
#include "settings/settings.h"

namespace ormex {

u32 gNbAlignWind = 0;

namespace {

std::string gRunTempFolder; // this run's private folder inside RunFolders::temp
bool gCleanupRegistered = false;

bool IsDir(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Why the installation's item at path is not there as the program needs it (a folder, or a
// regular file): the system's reason, or what stands there instead. "" when it is there.
std::string WhyNotThere(const std::string &path, bool dir) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (dir ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) return "";
    return "it is " + KindInWords(st.st_mode);
}

// The folder exists (links followed, as for everything the installation holds), or is made
// now with the given mode and each missing folder on the way (MakeOwnFolder: along links of
// the running user or root only; a folder a run as root makes in another user's folder is
// that user's). With `writable`, this user must also be able to make files in it. "" when
// so, else why not.
std::string EnsureOwnDir(const std::string &path, mode_t mode, bool writable) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return "it exists and is not a folder";
    } else if (std::string why; !MakeOwnFolder(path, mode, &why)) {
        return why;
    }
    if (writable && faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return std::string("it exists and is not writable (") + std::strerror(errno) + ")";
    return "";
}

// A folder of this user's only: made with mode 0700, or found as a directory (not a link)
// owned by this user, whose access by others is then taken away. "" when so, else why not.
std::string EnsurePrivateDir(const std::string &path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return std::strerror(errno);
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISLNK(st.st_mode)) return "it is a link";
    if (!S_ISDIR(st.st_mode)) return "it exists and is not a folder";
    if (st.st_uid != geteuid()) return "it has another owner";
    if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) return std::strerror(errno);
    return "";
}

// The folder that holds the runs' private temporary folders. folders.temp, unless the way
// to it passes a link or a folder of another user than the running one and root, or it is
// such a user's folder itself (a run as root with a user's home): that user could put a
// folder of their own in place of the run's, under the files it writes there. The run then
// keeps them in its own /tmp/ormex-UID and makes nothing in the other user's folders.
struct TempHome {
    std::string path;
    bool isPrivate; // made with mode 0700 and kept the running user's only
};
TempHome TempHomeOf(const RunFolders &folders) {
    const FolderWay way = WalkToOwnFolder(folders.temp);
    if (way.refusedLink.empty() && !way.othersHoldIt && !way.othersOwnIt)
        return {folders.temp, folders.split};
    return {"/tmp/ormex-" + std::to_string(static_cast<unsigned long>(geteuid())), true};
}

// The fatal note of a working folder that cannot be made or used: the program's words, the
// folder and why.
std::string CannotCreateFolder(const char *name, const RunFolders &folders, const std::string &path,
                               const std::string &why) {
    std::string text = std::string("Fatal Error: Cannot create the folder '") + name + "' ";
    if (folders.split || path != folders.user + "/" + name)
        return text + "at " + path + " (" + why + ")";
    return text + "in ormex application folder (" + path + ": " + why + ")";
}

// The folder of the executable (the running program's own file, else argv[0]); "." when
// unknown.
std::string ExecutableFolder(const char *argv0) {
    if (std::string folder = RunningProgramFolder(); !folder.empty()) return folder;
    char buf[PATH_MAX];
    const std::string exe = argv0 && realpath(argv0, buf) ? buf : "";
    const size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : exe.substr(0, slash);
}

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config (HOME, else the password
// entry's home).
std::string ConfigHome() {
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return config;
    std::string home;
    if (const char *h = std::getenv("HOME"); h && *h) {
        home = h;
    } else if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return (home.empty() || home == "/" ? "" : home) + "/.config";
}

// The user's usrstuff on a first run: the installed defaults are copied into a new folder
// beside it, then renamed into place, so that an interrupted copy never passes for the
// user's folder. The copies are the user's own (writable by the owner); a run as root that
// makes them in another user's folder gives them, as the folders it made on the way, to that
// folder's owner. The new folder is filled and given through a descriptor held from its
// making: whoever may rename names in the user's folder cannot send the copy, or the change
// of owner, elsewhere.
bool MakeUserFolderFromDefaults(const std::string &defaults, const std::string &user,
                                std::string *why) {
    namespace fs = std::filesystem;
    OwnedFd userFd;
    if (!MakeOwnFolder(user, 0700, why, &userFd)) return false;
    const std::string through = "/proc/self/fd/" + std::to_string(userFd.Get());
    std::string pattern = through + "/.usrstuff-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        *why = std::strerror(errno);
        return false;
    }
    const std::string name = pattern.substr(through.size() + 1);
    const OwnedFd made(
        openat(userFd.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (made.Get() < 0 || fstat(made.Get(), &st) != 0 || st.st_uid != geteuid() ||
        (st.st_mode & 07777) != 0700) {
        *why = made.Get() < 0 ? std::strerror(errno)
                              : "the new folder " + user + "/" + name + " was replaced meanwhile";
        return false;
    }
    const std::string inside = "/proc/self/fd/" + std::to_string(made.Get());
    std::error_code ec;
    fs::copy(defaults, inside, fs::copy_options::recursive, ec);
    for (auto it = fs::recursive_directory_iterator(inside, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::add, ec);
    if (!ec && !GiveToFolderOwner(userFd.Get(), made.Get()))
        ec = std::error_code(errno, std::generic_category());
    if (!ec) {
        if (renameat(userFd.Get(), name.c_str(), userFd.Get(), "usrstuff") == 0) return true;
        // Not put in place: what was copied goes (another run may have made usrstuff
        // meanwhile, which is no failure).
        const int error = errno;
        if (!IsDir(user + "/usrstuff")) ec = std::error_code(error, std::generic_category());
    }
    std::error_code ignored;
    for (const auto &e : fs::directory_iterator(inside, ignored))
        fs::remove_all(e.path(), ignored);
    unlinkat(userFd.Get(), name.c_str(), AT_REMOVEDIR);
    if (ec) *why = ec.message();
    return !ec;
}

void RemoveRunTempAtExit() {
    RemoveRunTempFolder();
}

void DeleteNumbered(const char *stem, const char *ending, u32 count) {
    for (u32 n = 1; n <= count; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%u%s", stem, n, ending);
        const std::string path = gRunTempFolder + "/" + name;
        std::remove(path.c_str());
    }
}

} // namespace

RunFolders FoldersInHome(const std::string &home) {
    return RunFolders{home, home, home + "/temp", false};
}

RunFolders FindRunFolders(const char *argv0) {
    if (const char *home = std::getenv("ORMEX_HOME"); home && *home) {
        std::string h = home;
        while (h.size() > 1 && h.back() == '/')
            h.pop_back();
        return FoldersInHome(h);
    }
    RunFolders f;
    f.split = true;
    const std::string exe = ExecutableFolder(argv0);
    const std::string shared = exe + "/../share/ormex";
    if (IsDir(exe + "/_stuff_") || !IsDir(shared + "/_stuff_")) {
        f.data = exe;
    } else {
        char buf[PATH_MAX];
        f.data = realpath(shared.c_str(), buf) ? buf : shared;
    }
    f.user = ConfigHome() + "/ormex";
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && IsDir(runtime))
        f.temp = std::string(runtime) + "/ormex";
    else
        f.temp = "/tmp/ormex-" + std::to_string(static_cast<unsigned long>(geteuid()));
    return f;
}

InstallCheck CheckInstallation(const RunFolders &folders) {
    InstallCheck r;
    ResetFolders();
    const std::string &app = folders.data;
    SetFolderPath(kFolderApp, app.c_str());
    gParID = kFolderApp;
    const std::string usr = folders.user + "/usrstuff";
    const std::string stuff = app + "/_stuff_";
    // A user's first run: usrstuff is made from the installed defaults, unless the
    // installation itself is broken.
    if (folders.split && !IsDir(usr) && IsDir(app + "/usrstuff")) {
        if (!IsDir(stuff)) {
            r.failed = 8;
            r.message = "Fatal Error: The folder '_stuff_' is missing";
            return r;
        }
        std::string why;
        if (!MakeUserFolderFromDefaults(app + "/usrstuff", folders.user, &why)) {
            r.failed = 1;
            r.message = "Fatal Error: Cannot create the folder 'usrstuff' in " + folders.user +
                        " (" + why + ")";
            return r;
        }
    }
    // The items the program cannot run without are all looked at before anything is
    // created, so that a broken installation is left exactly as it was found.
    struct Required {
        int step;
        std::string path;
        bool dir;
        const char *message;
    };
    const Required required[] = {
        {1, usr, true, "Fatal Error: The folder 'usrstuff' is missing"},
        {5, usr + "/user.htm", false,
         "Fatal Error: The file 'user.htm' is not in the 'usrstuff' folder"},
        {6, usr + "/matrix", true,
         "Fatal Error: The folder 'matrix' in in the 'usrstuff' directory is missing"},
        {7, usr + "/matrix/default.txt", false,
         "Fatal Error: The file 'default.txt' is not in the 'matrix' folder"},
        {8, stuff, true, "Fatal Error: The folder '_stuff_' is missing"},
        {9, stuff + "/Rotolib.aa", false,
         "Fatal Error: The file 'Rotolib.aa' is not in the '_stuff_' folder"},
    };
    for (const Required &q : required) {
        const std::string why = WhyNotThere(q.path, q.dir);
        if (why.empty()) continue;
        r.failed = q.step;
        r.message = std::string(q.message) + " (" + q.path + ": " + why + ")";
        return r;
    }
    struct Created {
        int step;
        const char *name;
        std::string path;
        u32 id;
        u32 *global;
    };
    const TempHome temp = TempHomeOf(folders);
    const Created created[] = {
        {2, "download", folders.user + "/download", kFolderDownload, &gDownloadParID},
        {3, "temp", temp.path, kFolderUnknown, nullptr},
        {4, "scripts", folders.user + "/scripts", kFolderScripts, &gScriptsParID},
    };
    for (const Created &c : created) {
        const bool isTemp = c.id == kFolderUnknown;
        const std::string why = isTemp && temp.isPrivate ? EnsurePrivateDir(c.path)
                                                         : EnsureOwnDir(c.path, 0755, isTemp);
        if (!why.empty()) {
            r.failed = c.step;
            r.message = CannotCreateFolder(c.name, folders, c.path, why);
            return r;
        }
        if (c.global) {
            SetFolderPath(c.id, c.path.c_str());
            *c.global = c.id;
        }
    }
    SetFolderPath(kFolderUsrStuff, usr.c_str());
    gUsrStuffParID = kFolderUsrStuff;
    // The files of usrstuff the program reads under names of its own and never writes are
    // read as its own files are: the very file the rule looks at, in the folder reached along
    // links of the running user or root only (a run as root in a user's home reads none of
    // root's files through a link the user put on the way).
    for (const char *name :
         {"atm_radius.txt", "customcolor.txt", "constraints.txt", "angles.txt", "prosite.dat"})
        KeepOwnFileBound(usr + "/" + name);
    SetFolderPath(kFolderMatrix, (usr + "/matrix").c_str());
    gMatrixParID = kFolderMatrix;
    SetFolderPath(kFolderStuff, stuff.c_str());
    gStuffParID = kFolderStuff;
    if (IsFile(stuff + "/grmparam/bonds.prm")) {
        SetFolderPath(kFolderParams, (stuff + "/grmparam").c_str());
        gParamsParID = kFolderParams;
    } else {
        r.notes.push_back("bonds.prm is missing");
    }
    if (IsFile(stuff + "/grmtopol/ALA.tpl")) {
        SetFolderPath(kFolderTopology, (stuff + "/grmtopol").c_str());
        gTopologyParID = kFolderTopology;
    } else {
        r.notes.push_back("ALA.tpl is missing");
    }
    return r;
}

int RemoveLeftoversOfDeadRuns(const RunFolders &folders) {
    int removed = 0;
    const std::string temp = TempHomeOf(folders).path;
    if (DIR *dir = opendir(temp.c_str())) {
        std::vector<std::string> dead;
        while (const dirent *e = readdir(dir)) {
            // "run-PID-XXXXXX" exactly as MakeRunTempFolder makes it.
            const char *name = e->d_name;
            long pid = 0;
            if (std::strncmp(name, "run-", 4) != 0 || !ParseProcessIdName(name + 4, &pid)) continue;
            if (pid == static_cast<long>(getpid()) || ProcessAlive(pid)) continue;
            const std::string path = temp + "/" + name;
            struct stat st {};
            if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) dead.push_back(path);
        }
        closedir(dir);
        for (const std::string &path : dead) {
            std::error_code ec;
            std::filesystem::remove_all(path, ec); // links inside are removed, not followed
            if (!ec) ++removed;
        }
    }
    for (const char *folder : {"usrstuff", "usrstuff/matrix", "download", "scripts"})
        removed += RemoveStaleStagingFiles(folders.user + "/" + folder);
    removed += RemoveStaleStagingFiles(temp);
    return removed;
}

bool MakeRunTempFolder(const RunFolders &folders, std::string *fatal) {
    const TempHome home = TempHomeOf(folders);
    std::string why =
        home.isPrivate ? EnsurePrivateDir(home.path) : EnsureOwnDir(home.path, 0755, true);
    std::vector<char> buf;
    if (why.empty()) {
        const std::string pattern = home.path + "/run-" + std::to_string(getpid()) + "-XXXXXX";
        buf.assign(pattern.begin(), pattern.end());
        buf.push_back(0);
        if (!mkdtemp(buf.data())) why = std::strerror(errno); // mkdtemp makes it with mode 0700
    }
    if (!why.empty()) {
        if (fatal) *fatal = CannotCreateFolder("temp", folders, home.path, why);
        return false;
    }
    gRunTempFolder = buf.data();
    SetFolderPath(kFolderTemp, gRunTempFolder.c_str());
    gTempParID = kFolderTemp;
    if (!gCleanupRegistered) {
        // Also at an exit without the shutdown (a fatal message), the run's files go.
        std::atexit(RemoveRunTempAtExit);
        gCleanupRegistered = true;
    }
    return true;
}

void RemoveRunTempFolder() {
    if (gRunTempFolder.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(gRunTempFolder, ec); // symbolic links are removed, not followed
    gRunTempFolder.clear();
    SetFolderPath(kFolderTemp, "");
    gTempParID = 0;
}

namespace {
std::vector<std::string> gTrustedScripts;

bool TakeTrusted(const char *path) {
    for (auto it = gTrustedScripts.begin(); it != gTrustedScripts.end(); ++it) {
        if (*it == path) {
            gTrustedScripts.erase(it);
            return true;
        }
    }
    return false;
}

std::string FileNameOf(const char *path) {
    const char *name = path ? std::strrchr(path, '/') : nullptr;
    return name ? name + 1 : (path ? path : "");
}
} // namespace

bool ConfirmOutsideScript(const char *path) {
    const std::string text = "The file \"" + FileNameOf(path) + "\" is a script. Run it?";
    return AskUserNoYes(text.c_str()) == 1;
}

void TrustCommandLineScripts(const std::vector<std::string> &paths) {
    // Kept in the absolute form the documents are opened by, so that "a.txt" and
    // "/here/a.txt" name the same script.
    gTrustedScripts.clear();
    for (const std::string &p : paths)
        gTrustedScripts.push_back(AbsolutePath(p.c_str()));
}

bool OpenPrefsDocument(const char *path) {
    // A document replaces the settings only when the user says so, as a script runs only
    // when asked; the servers and the user's name and address need their own yes.
    const std::string name = FileNameOf(path);
    const std::string question =
        "The file \"" + name + "\" holds preferences. Use them in place of the current ones?";
    if (AskUserNoYes(question.c_str()) != 1) return true; // declined: nothing to do
    const ServerIdentity own = CaptureServerIdentity();
    if (ReadPrefs(path) != 0) return false; // refused: nothing changed
    const ServerIdentity fromFile = CaptureServerIdentity();
    RestoreServerIdentity(own);
    if (!SameServerIdentity(own, fromFile)) {
        const std::string servers =
            "The preferences in \"" + name +
            "\" also name other servers, or another user name or e-mail address. Take those too?";
        if (AskUserNoYes(servers.c_str()) == 1) RestoreServerIdentity(fromFile);
    }
    InitIndexedColors();
    gMustRedrawWindow |= kRedrawGraphic;
    return true;
}

i32 OpenAppEvent() {
    DoOpen(0, 1, 1);
    if (gShowSplashScreen && !QuitSignalPending()) DrawSplash();
    return 0;
}

bool gDocumentNotOpened = false;

namespace {

// What a quit signal left undone of the documents of an open event, said and noted as work
// the signal stopped: the document whose expansion or reading it stopped (stopped; partly:
// some of its models were kept) and those after it never begun (from index `next` on).
// Nothing when it left nothing undone.
void SayDocumentsNotOpened(const std::vector<std::string> &paths, const std::string &stopped,
                           bool partly, size_t next) {
    const size_t rest = next < paths.size() ? paths.size() - next : 0;
    const auto after = [](size_t n) {
        return n == 1 ? std::string("the document after it")
                      : "the " + std::to_string(n) + " documents after it";
    };
    std::string text;
    if (!stopped.empty()) {
        text = stopped + (partly ? " was not read to its end" : " was not opened");
        if (rest) text += ", nor " + after(rest);
    } else if (rest) {
        text = AbsolutePath(paths[next].c_str()) +
               (rest == 1 ? " was not opened" : " and " + after(rest - 1) + " were not opened");
    }
    if (!text.empty()) SayStoppedByQuitSignal(text);
}

} // namespace

i32 OpenDocEvent(const std::vector<std::string> &paths) {
    size_t i = 0;
    std::string stopped; // the document a quit signal stopped
    bool partly = false;
    for (; i < paths.size() && nbLayer <= 126 && !QuitSignalPending(); ++i) {
        const std::string path = AbsolutePath(paths[i].c_str());
        if (!PathFitsOrSay(path)) {
            gDocumentNotOpened = true;
            continue;
        }
        // Only a regular file is looked at (a named pipe or a device would block the
        // program); what is wrong with the others is said.
        std::string why;
        FILE *probe = OpenRegularFile(path.c_str(), &why);
        if (!probe) {
            const std::string text = errno == ENOENT
                                         ? "file not found: " + path
                                         : "Cannot open file: " + path + " (" + why + ")";
            ShowMessage(text.c_str(), 0);
            gDocumentNotOpened = true;
            continue;
        }
        std::fclose(probe);
        std::memcpy(gPathAndFilename, path.c_str(), path.size() + 1);
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".prf") == 0) {
            if (!OpenPrefsDocument(gPathAndFilename)) gDocumentNotOpened = true;
            continue;
        }
        if (IsBatchJobFile(gPathAndFilename) == 1) {
            // A script from outside runs only when the user says so.
            const bool named = TakeTrusted(gPathAndFilename);
            if (named || ConfirmOutsideScript(gPathAndFilename)) {
                gBatchJobNamedByUser = named;
                DispachBatchJob(gPathAndFilename);
                gBatchJobNamedByUser = false;
            }
            continue;
        }
        const u16 answer = DispachBatchJob(gPathAndFilename);
        if (answer != 2) continue;
        const bool stoppedBefore = StoppedByQuitSignal();
        const u32 notesBefore = NotesSaidAfterQuit();
        const bool failed = OpenDocumentFile(path, 1) != 0;
        // A load stopped by a quit signal is the road of Quit (the run's status says that
        // the signal stopped it), not a failure of the document.
        if (StoppedByQuitSignal() && !stoppedBefore) {
            stopped = path;
            partly = !failed;
        } else if (failed && (!QuitSignalPending() || NotesSaidAfterQuit() != notesBefore)) {
            // A load that ended by a refusal (a bound reached, a damaged file) before the
            // signal could stop it is a failed document, said as such, whenever the signal
            // came; one whose question the signal answered is the road of Quit.
            gDocumentNotOpened = true;
        }
    }
    if (QuitSignalPending()) {
        SayDocumentsNotOpened(paths, stopped, partly, i);
    } else if (i < paths.size()) {
        ShowMessage("Not all molecules could be added: the table of layers is full.", 0);
        gDocumentNotOpened = true;
    }
    return 0;
}

i32 PrintEvent() {
    return 0;
}

void DoQuit() {
    DisposeAll();
    KillGraphicWindow();
    WindowRecord *side[] = {&ControlWind, &AlignWind,  &LayerWind, &rachaWind,
                            &XtalWind,    &CavityWind, &PlotWind};
    for (WindowRecord *r : side)
        KillWindow(r);
    KillWindow(&ToolWind);
    gTheEnd = 1;
}

namespace {

// Unsaved layers before quitting: a quit signal keeps them in the recovered folder (it
// cannot wait for an answer), any other quit asks first. False: the user cancelled.
bool ReadyToQuit() {
    if (QuitSignalPending()) {
        KeepUnsavedLayersForQuit();
        return true;
    }
    return ConfirmClosingLayers(AllLayers(), CloseVerb::kQuit);
}

void QuitNow() {
    gAutoShowAlignWind = AlignWind.window ? 1 : 0;
    gAutoShowControlWind = ControlWind.window ? 1 : 0;
    gAutoShowLayerWind = LayerWind.window ? 1 : 0;
    DoQuit();
}

} // namespace

i32 QuitEvent() {
    if (ReadyToQuit()) QuitNow();
    return 0;
}

void DoMenuQuit() {
    if (!ReadyToQuit()) return;
    if (gStereoDisplay && HardwareStereoKind(gStereoType)) SwitchFromHardwareStereo();
    QuitNow();
}

namespace {

// A save of the program's own file that a quit signal stopped while another program held the
// lock of its folder: the run says what was not saved, and its status says that a quit
// signal stopped its work.
void SayNotSavedForQuit(const std::string &notSaved, const std::string &path,
                        const std::string &lost) {
    SayStoppedByQuitSignal(notSaved + " in " + PathForNote(path) +
                           " (another program held the lock of its folder); " + lost);
}

} // namespace

void CleanUp() {
    if (gUsrStuffParID) {
        // A file that cannot be written keeps its old content; what this run loses by it is
        // said, with the file and the reason (and a run without a screen ends with a failure
        // status). A path too long for the path buffers is not written.
        const std::string recent = FolderFilePath(gUsrStuffParID, kRecentFileName);
        const bool recentChanged = RecentFilesUnsaved();
        const bool recentFits = PathFits(recent);
        const u32 recentSaved = recentFits ? SaveRecentFilesNames(recent.c_str()) : 1;
        if (recentSaved == kSaveStoppedByQuitSignal && recentChanged) {
            SayNotSavedForQuit("the list of recent files was not saved", recent,
                               "the files opened in this run are not added to it");
        } else if (recentSaved != 0 && recentChanged) {
            const std::string why =
                recentFits ? RecentFilesNotSavedReason(recent, errno) : TooLongReason(recent);
            ReportFailedWrite((FileNote("The list of recent files could not be saved in", recent,
                                        why + "; the files opened in this run are not added "
                                              "to it"))
                                  .c_str());
        }
        // Preferences whose path is too long were said at start (and at each settings
        // dialog): they are neither read nor written.
        const std::string prefs = FolderFilePath(gUsrStuffParID, kDefaultPrefsName);
        const bool prefsChanged = PrefsChangedSinceSaved();
        const u32 prefsSaved = PathFits(prefs) ? DoSavePrefs(prefs.c_str()) : 0;
        if (prefsSaved == kSaveStoppedByQuitSignal && prefsChanged)
            SayNotSavedForQuit("the preferences were not saved", prefs,
                               "the settings changed in this run are lost");
        else if (prefsSaved != 0 && prefsChanged)
            ReportFailedWrite((FileNote("The preferences could not be saved in", prefs,
                                        PrefsNotSavedReason(prefs, errno) +
                                            "; the settings changed in this run are lost"))
                                  .c_str());
    }
    DiscardEnergyParams();
    FreeRotoLib();
    DiscardRibbonShapes();
    for (u16 slot = 0; slot < kMaxTextWindows; ++slot)
        if (textWind[slot].window) CloseTextFile(slot);
    if (!gRunTempFolder.empty()) {
        const std::string htm = gRunTempFolder + "/temp-000.htm";
        std::remove(htm.c_str());
        DeleteNumbered("AlignPrv", ".txt", gNbAlignWind);
        DeleteNumbered("error_list", ".txt", gNbError_list);
        DeleteNumbered("_loops_", "", gNbLoopsDone);
        DeleteNumbered("inputlog", ".txt", gNbPDBin);
    }
    // Whatever else the run left in its own folder goes with it; other runs' files stay.
    RemoveRunTempFolder();
}

u32 InitGlobals() {
    // The settings blocks are static: they always exist.
    InitSettingsBlocks();
    // The main screen's size, then the 3D drawing area and the first window geometry.
    const Rect screen = GetScreenBounds();
    if (screen.right > screen.left && screen.bottom > screen.top) {
        screenWidth = static_cast<i16>(screen.right - screen.left);
        screenHeight = static_cast<i16>(screen.bottom - screen.top);
    }
    // No layer yet: the entries in use back in their empty state (without freeing), the
    // alignment table emptied without freeing its cells. The entries above nbLayer are in
    // that state already: the table starts in it (a constant of model/records.cpp, so that a
    // start makes no pass over its 128 entries) and the layer roads keep them so.
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
        ResetLayerInfos(l);
    nbLayer = -1;
    NilMSF(0);
    InitWindowGeometry();
    InitMapSlots();
    // The settings already hold these values from the program's load (a static initialiser of
    // settings/settings.cpp); they are applied again because InitGlobals puts back the whole
    // start-up state whenever it is called (a pass over the table: a few hundredths of a ms).
    InitStartSettings();
    InitDefaultSettings();
    Q3DviewKind = 1;
    nbEmap = 0;
    curEmap = 0;
    // Element colour words hold the row number until the colour indices are built.
    for (int row = 1; row < kNbElements; ++row)
        periodicTable[row].color = static_cast<u32>(row);
    return 1;
}

} // namespace ormex
