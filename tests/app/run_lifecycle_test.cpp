// How runs start and end: a quit signal stops a long operation and the opening of
// documents; the leftovers of runs that died are removed at start (only theirs, only in the
// program's own folders); a preferences document replaces the settings only with consent,
// and the servers and the user's identity only with a second one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <zlib.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/startup.h"
#include "app_fixtures.h"
#include "core/folders.h"
#include "core/progress.h"
#include "dead_pid.h"
#include "model/records.h"
#include "prefs/prefs.h"
#include "settings/settings.h"

namespace ormex {
namespace {

namespace fs = std::filesystem;

class RunLifecycleTest : public InstallationTest {
  protected:
    RunLifecycleTest() : InstallationTest("lifecycle") {}
    void TearDown() override {
        ClearQuitSignal();
        for (int s : {SIGTERM, SIGINT, SIGHUP})
            std::signal(s, SIG_DFL);
        InstallationTest::TearDown();
    }
};

using testing_util::DeadPid;

void Touch(const fs::path &p, time_t ageSeconds = 0) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x\n";
    if (ageSeconds > 0) {
        struct utimbuf t;
        t.actime = t.modtime = time(nullptr) - ageSeconds;
        utime(p.c_str(), &t);
    }
}

TEST_F(RunLifecycleTest, ASignalStopsALongOperationAndTheDocumentsStillToOpen) {
    InstallQuitSignalHandlers();
    EXPECT_EQ(DoProgressDlog(5, 100, 10), 0);
    std::raise(SIGTERM);
    EXPECT_EQ(DoProgressDlog(5, 100, 20), 1) << "the operation stops as after Esc";
    const fs::path doc = app_ / "a.pdb";
    std::ofstream(doc)
        << "ATOM      1  CA  GLY A   1       0.000   0.000   0.000  1.00 20.00\nEND\n";
    OpenDocEvent({doc.string(), doc.string()});
    EXPECT_EQ(nbLayer, -1) << "nothing more is opened";
    // No note asks anything of the user; the run says what was not done, and its status
    // will say that a quit signal stopped it.
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_EQ(headless::Messages()[0], "Stopped by a quit signal: " + doc.string() +
                                           " and the document after it were not opened.");
    EXPECT_TRUE(StoppedByQuitSignal());
    CloseProgressWindow();
}

// The long-job clock of the expansion test: raises the quit signal at the first read after
// the staging file of a document's expansion holds gStagedAtLeast bytes (0: never). The
// expansion writes whole blocks of 64 KB and polls before it counts each new block against
// the bound, so the signal comes at the poll of a chosen block.
std::uintmax_t gStagedAtLeast = 0;
i64 RaiseOnceStaged() {
    if (gStagedAtLeast == 0 || QuitSignalPending()) return 0;
    std::error_code ec;
    for (const auto &f : fs::directory_iterator(FolderPath(gTempParID), ec))
        if (f.path().filename().string().find("tmpunzip") != std::string::npos &&
            fs::file_size(f.path(), ec) >= gStagedAtLeast) {
            std::raise(SIGTERM);
            break;
        }
    return 0;
}

// A quit signal that comes as the expansion of a gzip document passes the bound of expanded
// documents (1 MB here) finds the refusal under way: the run says the bound, not a stop, and
// counts the document as not opened (its status 1). One that comes a block before the bound
// stops the expansion: the run says what was not done (its status 2).
TEST_F(RunLifecycleTest, AQuitSignalAtTheBoundOfAnExpansionLeavesTheBoundSaid) {
    InstallQuitSignalHandlers();
    const fs::path doc = app_ / "zeros.pdb.gz";
    {
        gzFile out = gzopen(doc.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        const std::string zeros(2u << 20, '\0');
        ASSERT_EQ(gzwrite(out, zeros.data(), static_cast<unsigned>(zeros.size())),
                  static_cast<int>(zeros.size()));
        ASSERT_EQ(gzclose(out), Z_OK);
    }
    // The expansion goes to the temporary folder.
    fs::create_directories(app_ / "temp");
    SetFolderPath(kFolderTemp, (app_ / "temp").c_str());
    gTempParID = kFolderTemp;
    const u32 keptLimit = gMaxExpandedFileMB;
    gMaxExpandedFileMB = 1;
    constexpr std::uintmax_t kBlock = 65536, kBound = 1u << 20;
    const struct {
        std::uintmax_t staged; // the signal comes at the poll of the block after these bytes
        bool refused;          // the bound is passed at that block
    } cases[] = {{kBound, true}, {kBound - kBlock, false}};
    const std::string bound =
        doc.string() +
        " expands to more than 1 MB (the limit set for gzip files): it was not opened.";
    const std::string stopped = "Stopped by a quit signal: " + doc.string() + " was not opened.";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.staged);
        ClearQuitSignal();
        gDocumentNotOpened = false;
        const std::size_t before = headless::Messages().size();
        gStagedAtLeast = c.staged;
        SetLongJobClock(&RaiseOnceStaged);
        OpenDocEvent({doc.string()});
        SetLongJobClock(nullptr);
        gStagedAtLeast = 0;
        EXPECT_TRUE(QuitSignalPending()) << "the signal never came";
        EXPECT_EQ(nbLayer, -1);
        const std::vector<std::string> said(headless::Messages().begin() +
                                                static_cast<std::ptrdiff_t>(before),
                                            headless::Messages().end());
        EXPECT_EQ(said, std::vector<std::string>{c.refused ? bound : stopped});
        EXPECT_EQ(StoppedByQuitSignal(), !c.refused);
        EXPECT_EQ(gDocumentNotOpened, c.refused);
    }
    gMaxExpandedFileMB = keptLimit;
}

TEST_F(RunLifecycleTest, TheLeftoversOfDeadRunsGoAtStartOnlyInTheProgramsFolders) {
    const long dead = DeadPid();
    const std::string me = std::to_string(static_cast<long>(getpid()));
    const std::string gone = std::to_string(dead);
    // Private folders of runs: a dead one (with files and a folder inside), a live one
    // (this process), the first process's (alive), and a link that only looks like one.
    Touch(app_ / ("temp/run-" + gone + "-a1b2c3/inputlog1.txt"));
    Touch(app_ / ("temp/run-" + gone + "-a1b2c3/sub/x.txt"));
    Touch(app_ / ("temp/run-" + me + "-zzzzzz/keep.txt"));
    Touch(app_ / "temp/run-1-qqqqqq/keep.txt");
    fs::create_directories(app_ / "elsewhere");
    Touch(app_ / "elsewhere/precious.txt");
    fs::create_directory_symlink(app_ / "elsewhere", app_ / ("temp/run-" + gone + "-linked"));
    Touch(app_ / "temp/notes.txt");
    // Staging files of interrupted replacements.
    Touch(app_ / ("usrstuff/.Default.prf.ormex-" + gone + "-Ab12Cd")); // dead writer
    Touch(app_ / ("usrstuff/.recfiles.ini.ormex-" + me + "-Ab12Cd"));  // live writer
    Touch(app_ / "usrstuff/.recfiles.ini.ormex-Xy12Zw", 2 * 3600);     // no process id, old
    Touch(app_ / ("download/.1crn.pdb.ormex-" + gone + "-Ab12Cd"));
    Touch(app_ / ("elsewhere/.mine.pdb.ormex-" + gone + "-Ab12Cd"));     // not the program's folder
    Touch(app_ / ("usrstuff/.Default.prf.ormex-" + gone + "-toolong7")); // not a staging name

    EXPECT_EQ(RemoveLeftoversOfDeadRuns(FoldersInHome(app_.string())), 3);
    EXPECT_FALSE(fs::exists(app_ / ("temp/run-" + gone + "-a1b2c3")));
    EXPECT_TRUE(fs::exists(app_ / ("temp/run-" + me + "-zzzzzz/keep.txt")));
    EXPECT_TRUE(fs::exists(app_ / "temp/run-1-qqqqqq/keep.txt"));
    EXPECT_TRUE(fs::is_symlink(app_ / ("temp/run-" + gone + "-linked")));
    EXPECT_TRUE(fs::exists(app_ / "elsewhere/precious.txt"));
    EXPECT_TRUE(fs::exists(app_ / "temp/notes.txt"));
    EXPECT_FALSE(fs::exists(app_ / ("usrstuff/.Default.prf.ormex-" + gone + "-Ab12Cd")));
    EXPECT_TRUE(fs::exists(app_ / ("usrstuff/.recfiles.ini.ormex-" + me + "-Ab12Cd")));
    EXPECT_TRUE(fs::exists(app_ / "usrstuff/.recfiles.ini.ormex-Xy12Zw"));
    EXPECT_FALSE(fs::exists(app_ / ("download/.1crn.pdb.ormex-" + gone + "-Ab12Cd")));
    EXPECT_TRUE(fs::exists(app_ / ("elsewhere/.mine.pdb.ormex-" + gone + "-Ab12Cd")));
    EXPECT_TRUE(fs::exists(app_ / ("usrstuff/.Default.prf.ormex-" + gone + "-toolong7")));
}

// Only the private folders of runs named as a run names its own, "run-PID-XXXXXX" with the
// id of a process that is gone in the program's decimal form (no sign, blank or leading
// zero; below pid_max) and six ASCII letters or digits, go with what they hold.
TEST_F(RunLifecycleTest, OnlyTheRunFoldersTheProgramMakesGo) {
    const std::string gone = std::to_string(DeadPid());
    long pidMax = 0;
    std::ifstream("/proc/sys/kernel/pid_max") >> pidMax;
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {"run-" + gone + "-a1B2c3", true},
        {"run-+" + gone + "-a1B2c3", false},
        {"run- " + gone + "-a1B2c3", false},
        {"run-0" + gone + "-a1B2c3", false},
        {"run-" + std::to_string(pidMax) + "-a1B2c3", false},
        {"run-99999999-a1B2c3", false},
        {"run-" + gone + "-a1B2c", false},
        {"run-" + gone + "-a1B2c3d", false},
        {"run-" + gone + "-a1.2c3", false},
        {"run--a1B2c3", false},
        {"Run-" + gone + "-a1B2c3", false},
    };
    for (const auto &c : cases)
        Touch(app_ / "temp" / c.name / "inputlog1.txt");
    RemoveLeftoversOfDeadRuns(FoldersInHome(app_.string()));
    for (const auto &c : cases)
        EXPECT_EQ(fs::exists(app_ / "temp" / c.name / "inputlog1.txt"), !c.removed) << c.name;
}

// This system's pid_max: every process id is below it.
long LargestPid() {
    long value = 0;
    std::ifstream("/proc/sys/kernel/pid_max") >> value;
    return value > 0 ? value : 4194304L;
}

// A plain start removes from the program's folders only files whose whole name is one the
// program makes for a file it replaces, ".NAME.ormex-PID-XXXXXX" with the id of a process
// that no longer runs (in the program's own decimal form, below pid_max) and six ASCII
// letters or digits. Names that only look like one stay, in every folder, whatever their
// age, among them names without a process id (".notes.ormex-backup": a user's own file).
TEST_F(RunLifecycleTest, AStartRemovesOnlyTheNamesTheProgramMakes) {
    const std::string gone = std::to_string(DeadPid());
    const std::string me = std::to_string(static_cast<long>(getpid()));
    const std::string limit = std::to_string(LargestPid());
    const std::string beyond = std::to_string(LargestPid() + 1);
    constexpr time_t kHours2 = 2 * 3600, kMinutes10 = 600;
    const struct {
        std::string name;
        time_t age;
        bool removed;          // in usrstuff, download and temp
        bool removedInScripts; // in scripts
    } cases[] = {
        {".notes.ormex-" + limit + "-Ab12Cd", 0, false, false}, // ids stop below pid_max
        {".notes.ormex-+" + gone + "-Ab12Cd", 0, false, false}, // not the program's form
        {".notes.ormex- " + gone + "-Ab12Cd", 0, false, false},
        {".notes.ormex-0" + gone + "-Ab12Cd", 0, false, false},
        {".notes.ormex-backup", kHours2, false, false},  // no process id
        {".list.ormex-v1.txt", kHours2, false, false},   // six characters, not letters or digits
        {".x.ormex-!!!!!!", kHours2, false, false},      // the same
        {".x.ormex-Ab1\xC3\xA9", kHours2, false, false}, // six bytes, two of them not ASCII
        {".notes.ormex-" + beyond + "-backup", 0, false, false}, // no process here has that id
        {".notes.ormex-4194305-backup", 0, false, false},        // nor on any Linux system
        {".notes.ormex-" + me + "-Ab12Cd", 0, false, false},     // a writer that runs
        {".notes.ormex-1-Ab12Cd", 0, false, false},              // the first process runs
        {".notes.ormex-" + gone + "-Ab12C", 0, false, false},    // five characters
        {".notes.ormex-" + gone + "-Ab12Cd.txt", 0, false, false},
        {".ormex-" + gone + "-Ab12Cd", 0, false, false},      // no target's name
        {"notes.ormex-" + gone + "-Ab12Cd", 0, false, false}, // not hidden
        {".notes.ormex-" + gone + "-Ab12Cd", 0, true, true},  // a dead writer's
        {".notes.ormex-" + gone + "-backup", 0, true, true},  // the same: letters only
        {".draft.ormex-Qw12Er", kHours2, false, false},       // no process id, old
        {".later.ormex-Qw12Er", kMinutes10, false, false},    // no process id, recent
    };
    for (const char *folder : {"usrstuff", "download", "scripts", "temp"})
        for (const auto &c : cases)
            Touch(app_ / folder / c.name, c.age);
    EXPECT_EQ(Run({"--headless"}), 0);
    for (const char *folder : {"usrstuff", "download", "scripts", "temp"}) {
        const bool scripts = std::string(folder) == "scripts";
        for (const auto &c : cases)
            EXPECT_EQ(fs::exists(app_ / folder / c.name),
                      scripts ? !c.removedInScripts : !c.removed)
                << folder << "/" << c.name;
    }
}

TEST_F(RunLifecycleTest, AWholeRunRemovesTheFolderOfARunThatDied) {
    const long dead = DeadPid();
    const fs::path left = app_ / ("temp/run-" + std::to_string(dead) + "-k9k9k9");
    Touch(left / "tmpunzip.pdb");
    EXPECT_EQ(Run({"--headless"}), 0);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(RunFolders(), 0u) << "nor does the run leave its own";
}

// A preferences document with another rock step, other servers and another user.
fs::path WriteForeignPrefs(const fs::path &where) {
    InitGlobals();
    gRockStep = 7.5;
    std::snprintf(gSocketInfo.host, sizeof gSocketInfo.host, "%s", "evil.example");
    gSocketInfo.port = 4444;
    std::snprintf(KM_Prefs->submitURL, sizeof KM_Prefs->submitURL, "%s",
                  "https://evil.example/submit");
    std::snprintf(KM_Prefs->userName, sizeof KM_Prefs->userName, "%s", "someone");
    std::snprintf(KM_Prefs->email, sizeof KM_Prefs->email, "%s", "someone@evil.example");
    const fs::path prf = where / "shared.prf";
    EXPECT_EQ(DoSavePrefs(prf.c_str()), 0u);
    InitGlobals();
    std::snprintf(KM_Prefs->userName, sizeof KM_Prefs->userName, "%s", "me");
    std::snprintf(KM_Prefs->email, sizeof KM_Prefs->email, "%s", "me@lab.example");
    return prf;
}

TEST_F(RunLifecycleTest, APreferencesDocumentNeedsConsentAndServersASecondOne) {
    struct Case {
        i16 first, second; // items hit: 1 No, 2 Yes (0: no second question expected)
        bool settings, servers;
    };
    for (const Case c :
         {Case{1, 0, false, false}, Case{2, 1, true, false}, Case{2, 2, true, true}}) {
        const fs::path prf = WriteForeignPrefs(app_);
        const f64 ownRock = gRockStep;
        const std::string ownHost = gSocketInfo.host;
        headless::ClearFailures();
        headless::AnswerAlert(c.first, 195);
        if (c.second) headless::AnswerAlert(c.second, 195);
        OpenDocEvent({prf.string()});
        EXPECT_TRUE(headless::Failures().empty()) << c.first << c.second;
        EXPECT_TRUE(headless::PendingAnswers().empty());
        EXPECT_DOUBLE_EQ(gRockStep, c.settings ? 7.5 : ownRock);
        EXPECT_EQ(std::string(gSocketInfo.host), c.servers ? std::string("evil.example") : ownHost);
        EXPECT_EQ(std::string(KM_Prefs->userName), c.servers ? "someone" : "me");
        EXPECT_EQ(std::string(KM_Prefs->email),
                  c.servers ? "someone@evil.example" : "me@lab.example");
        EXPECT_EQ(std::string(KM_Prefs->submitURL) == "https://evil.example/submit", c.servers);
        EXPECT_EQ(ToolWind.window, nullptr) << "not opened as a structure";
    }
}

// Esc or the close box, a pending quit signal and a scripted run without an answer leave
// the settings, and after a first yes the servers and the user's identity, as they were.
TEST_F(RunLifecycleTest, CancellingEitherPreferencesQuestionKeepsWhatWasThere) {
    enum Road { kEscapeOrClose, kQuitPending, kUnforeseen };
    InstallQuitSignalHandlers();
    for (bool atServers : {false, true}) {
        for (Road road : {kEscapeOrClose, kQuitPending, kUnforeseen}) {
            // A signal pending from the start never lets the first question say yes.
            if (atServers && road == kQuitPending) continue;
            const fs::path prf = WriteForeignPrefs(app_);
            const f64 ownRock = gRockStep;
            const std::string ownHost = gSocketInfo.host;
            headless::ResetHeadless();
            headless::SetMessageStream(nullptr);
            if (atServers) headless::AnswerAlert(2, 195); // the settings: Yes
            if (road == kEscapeOrClose) headless::AnswerAlertCancel(195);
            if (road == kQuitPending) std::raise(SIGTERM);
            EXPECT_TRUE(OpenPrefsDocument(prf.c_str()));
            ClearQuitSignal();
            const std::string what =
                std::string(atServers ? "servers" : "settings") + " road " + std::to_string(road);
            EXPECT_DOUBLE_EQ(gRockStep, atServers ? 7.5 : ownRock) << what;
            EXPECT_EQ(std::string(gSocketInfo.host), ownHost) << what;
            EXPECT_EQ(std::string(KM_Prefs->userName), "me") << what;
            EXPECT_EQ(std::string(KM_Prefs->email), "me@lab.example") << what;
            EXPECT_TRUE(headless::PendingAnswers().empty()) << what;
            EXPECT_EQ(headless::Failures().empty(), road != kUnforeseen) << what;
        }
    }
}

TEST_F(RunLifecycleTest, ADocumentWithTheUsersOwnServersAsksOnce) {
    InitGlobals();
    gRockStep = 9.25;
    const fs::path prf = app_ / "plain.prf";
    ASSERT_EQ(DoSavePrefs(prf.c_str()), 0u);
    InitGlobals();
    headless::AnswerAlert(2, 195);
    OpenDocEvent({prf.string()});
    EXPECT_TRUE(headless::Failures().empty());
    EXPECT_DOUBLE_EQ(gRockStep, 9.25);
}

} // namespace
} // namespace ormex
