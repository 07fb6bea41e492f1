// The program: start-up in its fixed order, the event loop, shutdown.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "align/matrix.h"
#include "app/clients.h"
#include "app/events.h"
#include "app/files.h"
#include "app/icons.h"
#include "app/idle.h"
#include "app/menus.h"
#include "app/motion.h"
#include "app/recent.h"
#include "app/startup.h"
#include "app/text_windows.h"
#include "app/unsaved_layers.h"
#include "app/windows.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/progress.h"
#include "core/redraw.h"
#include "core/write_failures.h"
#include "dialogs/entry_dialogs.h"
#include "measure/ligand_match.h"
#include "model/layers.h"
#include "model/radii.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "modelbuild/loop_scoring.h"
#include "platform/headless/headless.h"
#include "prefs/prefs.h"
#include "render/scene.h"
#include "render/view_motion.h"
#include "render/view_window.h"
#include "settings/settings.h"

namespace ormex {

namespace {

DesktopInstaller gDesktopInstaller = nullptr;

struct Arguments {
    bool headless = false;
    bool sayWindows = false; // a headless run says each window that opens
    std::string replay;
    std::vector<std::string> documents;
    bool bad = false;
    std::string whyBad; // said before the usage (empty: the usage alone)
    bool help = false;
};

Arguments ParseArguments(int argc, char **argv) {
    Arguments a;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!options) {
            // After "--" every word is a document, one named like an option too.
            a.documents.push_back(arg);
        } else if (arg == "--") {
            options = false;
        } else if (arg == "--headless") {
            a.headless = true;
        } else if (arg == "--replay") {
            if (i + 1 >= argc) {
                a.bad = true;
                break;
            }
            a.replay = argv[++i];
            // An empty name names no file: refused as a missing one is (it was ignored, and
            // the run went on without its events).
            if (a.replay.empty()) {
                a.bad = true;
                a.whyBad = "no replay file was named (--replay \"\")";
                break;
            }
        } else if (arg == "--say-windows") {
            a.sayWindows = true;
        } else if (arg == "--help") {
            a.help = true;
        } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            a.bad = true;
            break;
        } else {
            a.documents.push_back(arg);
        }
    }
    return a;
}

// The substitution matrix named in the settings, unless it is the built-in one; on any
// problem the built-in matrix stays in use, and a damaged file makes a headless run fail.
void LoadAlignmentMatrix() {
    if (std::strncmp(gAlignMatrixName, "default.txt", 11) == 0) return;
    const char *format = "Wrong Matrix Format. Check that your matrix is similar to 'default.txt' "
                         "matrix from 'usrstuff' directory.";
    switch (LoadWeightMatrix(gAlignMatrixName)) {
    case kMatrixCannotOpen:
        ShowMessage((std::string("Can't open alignment matrix ") + gAlignMatrixName + " (" +
                     WeightMatrixProblem() + "); will use default.")
                        .c_str(),
                    0);
        break;
    case kMatrixWrongHeader:
        ShowMessage(format, 0);
        NoteDamagedData();
        break;
    case kMatrixIncomplete: {
        const std::string text = std::string(format) + " (" + WeightMatrixProblem() + ")";
        ShowMessage(text.c_str(), 0);
        NoteDamagedData();
        break;
    }
    default:
        break;
    }
}

// Start-up steps once the back end runs; a fatal problem ends the program here.
void StartUp(const char *argv0) {
    gTheEnd = 0;
    FlushEvents(kEveryEvent);
    InitCursor();
    SetIconDrawProc(&DrawProgramIcon);
    const Rect screen = GetScreenBounds();
    screenWidth = static_cast<i16>(screen.right - screen.left);
    screenHeight = static_cast<i16>(screen.bottom - screen.top);
    BuildMenuBar();
    UpdateRecentFilesNames();
    gBlankGraphicWindHook = BlankGraphicWind;
    gRefreshGraphicWindHook = RedrawGraphicContent;
    InstallTextWindowServices();
    InstallEntryDialogServices();
    InstallLigandMatching();
    InstallLoopScoringFunctions();
    if (InitGlobals() == 0)
        ShowMessage(
            "Fatal Error: Cannot allocate memory for preferences, color table, and ribbons shapes",
            1);
    const RunFolders folders = FindRunFolders(argv0);
    MarkScrollBarsAbsent();
    const InstallCheck check = CheckInstallation(folders);
    if (check.failed) ShowMessage(check.message.c_str(), 1);
    for (const std::string &note : check.notes)
        ShowMessage(note.c_str(), 0);
    // Runs that died (killed, crashed) left their temporary folders and files: they go now.
    RemoveLeftoversOfDeadRuns(folders);
    if (std::string fatal; !MakeRunTempFolder(folders, &fatal)) ShowMessage(fatal.c_str(), 1);

    // The whole path: ReadOrCreatePrefs says, naming it, when it is too long to be used.
    const std::string prefs = FolderFilePath(gUsrStuffParID, kDefaultPrefsName);
    std::string notice;
    ReadOrCreatePrefs(prefs.c_str(), &notice);
    if (!notice.empty()) ShowMessage(notice.c_str(), 0);
    if (GraphicWind.content.right > 0 && GraphicWind.content.bottom > 0) {
        RenderW = GraphicWind.content.right;
        RenderH = GraphicWind.content.bottom;
    }
    // The screen depth cannot be switched on Linux: nothing to do or to restore.
    InitIndexedColors();
    static_cast<WindowRecord &>(ProgressBar).window = nullptr;
    OffScreen = nullptr;
    ReadPeriodicTable();

    LoadAlignmentMatrix();
    // The rotamer library: the desktop reads it now (a damaged one is said before any window
    // opens, and no draw has to load it); a headless run reads it when it is first used, as
    // most scripted runs (open, convert, save) never place a side chain.
    SetFilePath(gStuffParID, "Rotolib.aa");
    i32 rotolib = kRotolibOK;
    if (IsHeadless())
        LoadRotoLibOnFirstUse(gPathAndFilename);
    else
        rotolib = LoadRotoLib();
    if (rotolib == 0) {
        gTheEnd |= static_cast<u8>(AllocateAndLoadBuffers());
        UpdateMenus();
        KeyBufferIndex = 0;
        LaskKeyTime = TickCount();
    } else {
        ReportRotolibError(static_cast<u16>(rotolib));
        gTheEnd = 1;
    }
    char recent[kPathMax];
    SetFilePathInLocal(recent, gUsrStuffParID, "recfiles.ini");
    // The list is the program's own file: one the program may not replace (a link out of the
    // folder that is not all the running user's own, a folder, a device) is left as it is.
    const std::string recentNote = LoadRecentFilesAtStart(recent);
    if (!recentNote.empty()) ShowMessage(recentNote.c_str(), 0);
    UpdateRecentFilesNames();
    BuildScriptMenus();
    BuildColorMenus();
}

} // namespace

void SetDesktopInstaller(DesktopInstaller installer) {
    gDesktopInstaller = installer;
}

int AppMain(int argc, char **argv) {
    const Arguments args = ParseArguments(argc, argv);
    if (args.bad || args.help || (args.sayWindows && !args.headless && args.replay.empty())) {
        if (!args.whyBad.empty()) std::fprintf(stderr, "ormex: %s\n", args.whyBad.c_str());
        std::fprintf(stderr,
                     "usage: ormex [--] [DOCUMENT...]\n       ormex --headless [--replay FILE] "
                     "[--say-windows] [--] [DOCUMENT...]\n");
        return args.help ? 0 : 2;
    }
    if (args.headless || !args.replay.empty()) {
        headless::ResetHeadless();
        headless::SetQuitWhenIdle(true);
        headless::SayOpenedWindows(args.sayWindows);
    } else {
        const DesktopStart desktop =
            gDesktopInstaller ? gDesktopInstaller(argc, argv) : DesktopStart::kNoModule;
        // A module that could not be loaded was said by its loader: the display may be there.
        if (desktop == DesktopStart::kNoDisplay)
            std::fprintf(stderr,
                         "ormex: cannot open the display (use --headless to run without one)\n");
        else if (!gDesktopInstaller)
            std::fprintf(stderr, "ormex: this program has no desktop (use --headless)\n");
        if (desktop != DesktopStart::kInstalled) return 1;
    }
    // SIGTERM, SIGINT and SIGHUP quit by the road of Quit, whatever is on screen: the
    // platform answers every wait with the quit request and cancels its modal questions.
    InstallQuitSignalHandlers();
    // A write past the file-size limit fails and is said, as on a full disk.
    IgnoreFileSizeSignal();
    gDocumentNotOpened = false;
    ClearFailedWrites();
    StartUp(argc > 0 ? argv[0] : nullptr);
    // The desktop asks before layers with unsaved changes are closed; a scripted run does not.
    gAskAboutUnsavedLayers = !IsHeadless();

    // The documents of the command line arrive as the desktop's open-documents event;
    // without documents the desktop program asks for a structure (open-application). A
    // scripted run only opens what its command line names.
    if (IsHeadless()) {
        TrustCommandLineScripts(args.documents);
        if (!args.documents.empty()) headless::QueueOpenDocuments(args.documents);
    } else if (!args.documents.empty()) {
        PostOpenDocuments(args.documents);
    } else {
        PostEvent(kHighLevelEvent, kAEOpenApplication);
    }
    if (!args.replay.empty()) {
        std::string error;
        if (!headless::LoadReplayFile(args.replay, &error)) {
            std::fprintf(stderr, "ormex: %s\n", error.c_str());
            CleanUp();
            return 2;
        }
    }
    // The desktop's idle pass runs at least every 10 ticks. The headless back end's clock is
    // virtual: between events its loop waits until the idle pass next has work that comes
    // with time (at most an hour at once), so that a replay's long wait or a press held for
    // days is not played out 10 ticks at a time; an event ends the wait as before.
    constexpr u32 kLongestHeadlessWait = 60u * 60u * 60u;
    while (!gTheEnd) {
        // The wait ends early when a drag's motion held back after its press falls due.
        const u32 now = TickCount();
        const u32 sleep = std::min<u32>(
            IsHeadless() ? std::min(IdleTicksToNextWork(now), kLongestHeadlessWait) : 10,
            TicksUntilHeldDrag(now));
        WaitNextEvent(kEveryEvent, &gEvent, sleep);
        UpdateCursor();
        DoEvent();
    }
    CleanUp();
    // A quit signal that stopped work before it was done (a long job, a document's expansion
    // or reading, a transfer, a script, documents or replay events still to come) ends the
    // run with its own status, whatever else happened; what was not done was said (a
    // headless run says at least that the work under way was not finished).
    if (IsHeadless() && QuitSignalPending() && !headless::ScriptDone())
        SayStoppedByQuitSignal("the replay file was not played to its end");
    if (StoppedByQuitSignal() && !StopByQuitSignalSaid())
        SayStoppedByQuitSignal("the work under way was not finished");
    int status = 0;
    if (StoppedByQuitSignal()) {
        status = kStoppedByQuitSignalStatus;
    } else if (IsHeadless()) {
        status = headless::FinishReplay() && !gDocumentNotOpened ? 0 : 1;
        // A batch command file that failed makes the run fail.
        if (status == 0) status = BatchJobStatus();
        // So does a file that could not be written (it was said when it happened),
        // installation data found damaged (the run went on without it, or with a substitute),
        // and a download asked for that did not come.
        if (status == 0 && (AnyWriteFailed() || AnyDataDamaged() || AnyTransferFailed()))
            status = 1;
    }
    QuitPlatform();
    return status;
}

} // namespace ormex
