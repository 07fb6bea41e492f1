// Start-up checks, the open-document and quit events, and shutdown.
#include "app/startup.h"
#include "align/msf.h"
#include "maps/maps.h"
#include "render/ribbon_draw.h"

#include <dirent.h>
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

// The folder exists, or is created now with the given mode.
bool EnsureDir(const std::string &path, mode_t mode = 0755) {
    if (IsDir(path)) return true;
    if (mkdir(path.c_str(), mode) == 0) return true;
    return errno == EEXIST && IsDir(path);
}

// A folder of this user's only: made with mode 0700, or found as a directory (not a link)
// owned by this user, whose access by others is then taken away.
bool EnsurePrivateDir(const std::string &path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    return (st.st_mode & 077) == 0 || chmod(path.c_str(), 0700) == 0;
}

// Each missing folder of an absolute path, made with the given mode.
bool EnsurePath(const std::string &path, mode_t mode) {
    if (IsDir(path)) return true;
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !EnsurePath(path.substr(0, slash), mode))
        return false;
    return EnsureDir(path, mode);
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
// user's folder. The copies are the user's own (writable by the owner).
bool MakeUserFolderFromDefaults(const std::string &defaults, const std::string &user,
                                std::string *why) {
    namespace fs = std::filesystem;
    if (!EnsurePath(user, 0700)) {
        *why = std::strerror(errno);
        return false;
    }
    std::string pattern = user + "/.usrstuff-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        *why = std::strerror(errno);
        return false;
    }
    std::error_code ec;
    fs::copy(defaults, pattern, fs::copy_options::recursive, ec);
    for (auto it = fs::recursive_directory_iterator(pattern, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::add, ec);
    const std::string usr = user + "/usrstuff";
    if (!ec && std::rename(pattern.c_str(), usr.c_str()) != 0 && !IsDir(usr))
        ec = std::error_code(errno, std::generic_category());
    const bool made = !ec;
    if (!made) *why = ec.message();
    std::error_code ignored;
    fs::remove_all(pattern, ignored); // gone after the rename; what another run beat us to
    return made;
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
        if (q.dir ? IsDir(q.path) : IsFile(q.path)) continue;
        r.failed = q.step;
        r.message = q.message;
        return r;
    }
    struct Created {
        int step;
        const char *name;
        std::string path;
        u32 id;
        u32 *global;
    };
    const Created created[] = {
        {2, "download", folders.user + "/download", kFolderDownload, &gDownloadParID},
        {3, "temp", folders.temp, kFolderUnknown, nullptr},
        {4, "scripts", folders.user + "/scripts", kFolderScripts, &gScriptsParID},
    };
    for (const Created &c : created) {
        const bool made =
            c.id == kFolderUnknown && folders.split ? EnsurePrivateDir(c.path) : EnsureDir(c.path);
        if (!made) {
            r.failed = c.step;
            r.message = std::string("Fatal Error: Cannot create the folder '") + c.name + "' ";
            r.message += folders.split ? "at " + c.path : "in ormex application folder";
            return r;
        }
        if (c.global) {
            SetFolderPath(c.id, c.path.c_str());
            *c.global = c.id;
        }
    }
    SetFolderPath(kFolderUsrStuff, usr.c_str());
    gUsrStuffParID = kFolderUsrStuff;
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
    const std::string &temp = folders.temp;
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

bool MakeRunTempFolder(const RunFolders &folders) {
    const std::string &temp = folders.temp;
    if (!(folders.split ? EnsurePrivateDir(temp) : EnsureDir(temp))) return false;
    std::string pattern = temp + "/run-" + std::to_string(getpid()) + "-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return false; // mkdtemp makes it with mode 0700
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
