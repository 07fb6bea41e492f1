// A headless run of the whole program that waits for the lock of usrstuff, which another
// process holds, to save its recent files: a quit signal during the wait ends the run within
// a short grace, with the status of work a quit signal stopped and the words that say what
// was not saved, and nothing is written without the lock. Before, each lock take waited
// about five seconds and then wrote all the same: the run ended 10 to 17 s after the signal,
// with status 0 and no word.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "headless_child_run.h"
#include "platform/atomic_file.h"
#include "read_file.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using ormex::testing::HeadlessChildRun;

class QuitLockWaitRun : public HeadlessChildRun {
  protected:
    void TearDown() override {
        if (holder_ >= 0) close(holder_);
        HeadlessChildRun::TearDown();
    }
    // The lock of usrstuff held by this process, as another run holds it while it saves.
    void HoldTheLock() {
        holder_ = open((home_ / "usrstuff").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(holder_, 0);
        ASSERT_EQ(flock(holder_, LOCK_EX | LOCK_NB), 0);
    }
    // Whether the run has loaded its document (the log of its first load is in its temporary
    // folder) and has usrstuff open as a folder to lock (open for reading, not as a mere
    // path): it then waits for the lock to save its recent files.
    bool WaitingForTheLock() const {
        bool loaded = false;
        std::error_code ec;
        for (const auto &run : fs::directory_iterator(home_ / "temp", ec))
            loaded = loaded || fs::exists(run.path() / "inputlog1.txt");
        if (!loaded) return false;
        const std::string proc = "/proc/" + std::to_string(pid_);
        for (const auto &fd : fs::directory_iterator(proc + "/fd", ec)) {
            std::error_code lec;
            if (fs::read_symlink(fd.path(), lec) != home_ / "usrstuff") continue;
            std::ifstream info(proc + "/fdinfo/" + fd.path().filename().string());
            std::string key, flags;
            while (info >> key && key != "flags:") {
            }
            if (info >> flags && (std::stoul(flags, nullptr, 8) & O_PATH) == 0) return true;
        }
        return false;
    }
    int holder_ = -1;
};

TEST_F(QuitLockWaitRun, AQuitSignalEndsTheWaitForTheLockOfUsrstuff) {
    const fs::path structure = home_ / "1hel.pdb.gz";
    fs::copy_file(fs::path(ORMEX_FIXTURES) / "pdb/1hel.pdb.gz", structure);
    const fs::path usrstuff = home_ / "usrstuff";
    ASSERT_NO_FATAL_FAILURE(HoldTheLock());
    StartHeadless({structure.string()});
    ASSERT_TRUE(WaitUntil([&] { return WaitingForTheLock(); }))
        << "the run never waited for the lock\n"
        << Output();
    const std::string prefsBefore = ormex::testing_util::ReadFile(usrstuff / "Default.prf");
    const Clock::time_point signalled = Clock::now();
    const int status = TerminateAndWait();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - signalled).count();
    ASSERT_NE(status, -1) << "still running\n" << Output();
    EXPECT_EQ(status, 2) << Output();
    EXPECT_NE(Output().find("Stopped by a quit signal: the list of recent files was not saved in " +
                            (usrstuff / "recfiles.ini").string() +
                            " (another program held the lock of its folder); the files opened "
                            "in this run are not added to it."),
              std::string::npos)
        << Output();
    // Nothing is written without the lock.
    EXPECT_FALSE(fs::exists(usrstuff / "recfiles.ini")) << "the recent files were written";
    EXPECT_TRUE(ormex::testing_util::ReadFile(usrstuff / "Default.prf") == prefsBefore)
        << "the preferences were written";
    // The program's target is two seconds; what is asserted is only that the run did not go
    // on to the end of a lock wait (five seconds each, two of them still to come before),
    // with room for a loaded machine.
    EXPECT_LT(took, ormex::kFolderLockWaitMs) << "the run ended " << took << " ms after the signal";
    RecordProperty("ms_from_signal_to_end", static_cast<int>(took));
}

} // namespace
