// The lock on a folder that runs sharing it take for a read, merge and write of a file there:
// taken at once when free; while another holder keeps it, a quit signal (pending when the
// wait starts, or arriving during it) ends the wait within a short grace, the lock not taken
// and the stop said, long before the wait would have run out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/atomic_file.h"
#include "platform/platform.h"

namespace ormex {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class FolderLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ormex-folderlock-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ClearQuitSignal();
        InstallQuitSignalHandlers();
    }
    void TearDown() override {
        if (holder_ >= 0) close(holder_);
        ClearQuitSignal();
        for (int s : {SIGTERM, SIGINT, SIGHUP})
            std::signal(s, SIG_DFL);
        fs::remove_all(dir_);
    }
    // Another holder of the folder's lock (an open file of its own, as another process has).
    void HoldTheLock() {
        holder_ = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(holder_, 0);
        ASSERT_EQ(flock(holder_, LOCK_EX | LOCK_NB), 0);
    }
    fs::path dir_;
    int holder_ = -1;
};

TEST_F(FolderLockTest, AQuitSignalEndsTheWaitForAnotherHolder) {
    const struct {
        const char *what;
        bool held;         // another holder keeps the lock
        int signalAfterMs; // the quit signal: -1 before the wait, else during it
        bool taken, stopped;
    } cases[] = {
        {"a free lock is taken, a signal pending or not", false, -1, true, false},
        {"a signal pending when the wait starts", true, -1, false, true},
        {"a signal arriving during the wait", true, 300, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ClearQuitSignal();
        if (holder_ >= 0) close(holder_);
        holder_ = -1;
        if (c.held) {
            ASSERT_NO_FATAL_FAILURE(HoldTheLock());
        }
        if (c.signalAfterMs < 0) {
            ASSERT_EQ(std::raise(SIGTERM), 0);
        }
        std::thread signaller;
        if (c.signalAfterMs >= 0)
            signaller = std::thread([ms = c.signalAfterMs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                kill(getpid(), SIGTERM);
            });
        const Clock::time_point start = Clock::now();
        bool taken = false, stopped = false;
        {
            const FolderLock lock((dir_ / "Default.prf").string());
            taken = lock.Held();
            stopped = lock.StoppedByQuitSignal();
        }
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (signaller.joinable()) signaller.join();
        EXPECT_TRUE(QuitSignalPending());
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(stopped, c.stopped);
        // The grace after the signal is a fifth of a second; a loaded machine may stretch it,
        // but the whole wait for another holder is five seconds.
        EXPECT_LT(waited, kFolderLockWaitMs) << "the wait ran on after the quit signal";
    }
}

} // namespace
} // namespace ormex
