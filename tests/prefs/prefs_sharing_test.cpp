// The program's own preferences file as runs share it: written through a link (the link
// stays, the file it names keeps its mode), a refused private file replaced by a private
// one, and the changes of two runs that save the same file both kept (each value a run did
// not change takes what the other saved).
#include "prefs/prefs.h"
#include "prefs_test_util.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "core/folders.h"
#include "core/write_failures.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"

namespace ormex {
namespace {

namespace fs = std::filesystem;

class PrefsSharing : public test::PrefsFixture {};

mode_t ModeOf(const std::string &path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST_F(PrefsSharing, ALinkStaysALinkAndItsFileKeepsItsMode) {
    const std::string real = PathOf("real.prf");
    ASSERT_EQ(DoSavePrefs(real.c_str()), 0u);
    ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    fs::create_directories(PathOf("usrstuff"));
    const std::string link = PathOf("usrstuff/Default.prf");
    fs::create_symlink("../real.prf", link); // relative, as users make them
    std::string notice;
    ASSERT_EQ(ReadOrCreatePrefs(link.c_str(), &notice), 0u);
    gRockStep = 4.25;
    ASSERT_EQ(DoSavePrefs(link.c_str()), 0u);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ModeOf(real), 0600u);
    gRockStep = 1;
    ASSERT_EQ(ReadPrefs(real.c_str()), 0u);
    EXPECT_DOUBLE_EQ(gRockStep, 4.25);
    // No temporary file is left beside the link or the file.
    for (const auto &e : fs::directory_iterator(PathOf("usrstuff")))
        EXPECT_EQ(e.path().filename(), "Default.prf");
}

TEST_F(PrefsSharing, ALinkToAMissingFileGetsTheFileMade) {
    fs::create_directories(PathOf("elsewhere"));
    const std::string link = PathOf("Default.prf");
    fs::create_symlink(PathOf("elsewhere/mine.prf"), link);
    std::string notice;
    EXPECT_EQ(ReadOrCreatePrefs(link.c_str(), &notice), 1u);
    EXPECT_TRUE(notice.empty()) << notice;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_regular_file(PathOf("elsewhere/mine.prf")));
}

TEST_F(PrefsSharing, ARefusedPrivateFileIsReplacedByAPrivateFile) {
    const std::string path = PathOf("Default.prf");
    test::WriteAll(path, "not preferences\n");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    std::string notice;
    EXPECT_EQ(ReadOrCreatePrefs(path.c_str(), &notice), 1u);
    EXPECT_NE(notice.find("Default.prf.bak"), std::string::npos);
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(test::ReadAll(PathOf("Default.prf.bak")), "not preferences\n");
    EXPECT_EQ(ReadPrefs(path.c_str()), 0u) << "the new file holds the factory settings";
}

// Runs a child process that changes settings and saves the file, as another run would.
template <typename Change> void OtherRun(const std::string &path, Change change) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        change();
        _exit(DoSavePrefs(path.c_str()) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(PrefsSharing, TwoRunsKeepEachOthersChanges) {
    const std::string path = PathOf("Default.prf");
    std::string notice;
    ReadOrCreatePrefs(path.c_str(), &notice); // both runs start from this file
    OtherRun(path, [] {
        gRockStep = 5.5;
        gDotDensity = 3;
    });
    gNbDecimals = 2; // this run's own change
    gDotDensity = 7; // both changed it: the later save wins
    ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
    // The other run saves again later without touching the rock step: this run's changes stay.
    OtherRun(path, [] { gLabelTextSize = 30; });
    ResetAllGlobals();
    ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
    EXPECT_DOUBLE_EQ(gRockStep, 5.5);
    EXPECT_EQ(gNbDecimals, 2);
    EXPECT_EQ(gDotDensity, 7);
    EXPECT_EQ(gLabelTextSize, 30);
}

TEST_F(PrefsSharing, RunsSavingAtTheSameTimeLoseNothing) {
    const std::string path = PathOf("Default.prf");
    std::string notice;
    ReadOrCreatePrefs(path.c_str(), &notice);
    constexpr int kRounds = 25;
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
        children[k] = fork();
        ASSERT_GE(children[k], 0);
        if (children[k] == 0) {
            bool ok = true;
            for (int i = 1; i <= kRounds; ++i) {
                if (k == 0)
                    gRockStep = i;
                else
                    gLabelTextSize = static_cast<i16>(10 + i);
                ok = DoSavePrefs(path.c_str()) == 0 && ok;
            }
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t c : children) {
        int status = 0;
        ASSERT_EQ(waitpid(c, &status, 0), c);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ResetAllGlobals();
    ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
    EXPECT_DOUBLE_EQ(gRockStep, kRounds);
    EXPECT_EQ(gLabelTextSize, 10 + kRounds);
}

TEST_F(PrefsSharing, AnotherFileIsWrittenWhole) {
    const std::string own = PathOf("Default.prf");
    const std::string other = PathOf("mine.prf");
    std::string notice;
    ReadOrCreatePrefs(own.c_str(), &notice);
    gRockStep = 6.5;
    ASSERT_EQ(DoSavePrefs(other.c_str()), 0u);
    const f64 mine = gRockStep;
    gRockStep = 1.5;
    ASSERT_EQ(DoSavePrefs(other.c_str()), 0u); // a save-as is no shared file: no merge
    gRockStep = mine;
    ASSERT_EQ(ReadPrefs(other.c_str()), 0u);
    EXPECT_DOUBLE_EQ(gRockStep, 1.5);
}

// A quit signal while another run holds the lock of the folder: the save is given up at once,
// nothing is written (not even without the lock) and the changes stay unsaved for the quit
// to say; a settings dialog's save says nothing then (the quit does). Once the lock is free,
// the save goes on, the signal still pending.
TEST_F(PrefsSharing, AQuitSignalInTheWaitForTheLockWritesNothing) {
    const std::string path = PathOf("Default.prf");
    std::string notice;
    ReadOrCreatePrefs(path.c_str(), &notice);
    SetFolderPath(kFolderUsrStuff, dir.c_str());
    gUsrStuffParID = kFolderUsrStuff;
    const std::string before = test::ReadAll(path);
    gRockStep = 7.5;
    const int holder = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    // The signal is pending from here and cleared at the end of the test, whatever fails.
    struct QuitSignalRaised {
        QuitSignalRaised() {
            InstallQuitSignalHandlers();
            std::raise(SIGTERM);
        }
        ~QuitSignalRaised() {
            ClearQuitSignal();
            for (int s : {SIGTERM, SIGINT, SIGHUP})
                std::signal(s, SIG_DFL);
        }
    } raised;
    ASSERT_TRUE(QuitSignalPending());
    ClearFailedWrites();
    EXPECT_EQ(DoSavePrefs(path.c_str()), kSaveStoppedByQuitSignal);
    SavePrefsToDefault();
    EXPECT_FALSE(AnyWriteFailed()) << "the dialog's save left it to the quit";
    EXPECT_EQ(test::ReadAll(path), before);
    EXPECT_TRUE(PrefsChangedSinceSaved());
    close(holder);
    EXPECT_EQ(DoSavePrefs(path.c_str()), 0u);
    EXPECT_FALSE(PrefsChangedSinceSaved());
    ResetAllGlobals();
    ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
    EXPECT_DOUBLE_EQ(gRockStep, 7.5);
}

} // namespace
} // namespace ormex
