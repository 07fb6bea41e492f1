// The replay file of a headless run of the whole program is read only when it is a regular
// file of a bounded size: a named pipe (whose opening waits for a writer that never comes,
// and no quit signal ended the wait), an endless device, a folder, a socket or a file past
// the bound is refused at once, naming the file and saying why, and the run ends with the
// status of a bad replay file. The waits are bounded, so that a run that blocks or reads on
// without end fails the test instead of hanging it; no duration is measured.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "headless_child_run.h"
#include "platform/headless/headless.h"

namespace {

namespace fs = std::filesystem;
using ormex::testing::HeadlessChildRun;

class ReplayFileRun : public HeadlessChildRun {
  protected:
    // Whether the run has its quit-signal handler in place (SIGTERM among the signals it
    // catches, /proc/PID/status): a signal sent before would end it by the system's default.
    bool CatchesQuitSignal() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigCgt:", 0) != 0) continue;
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            return (caught >> (SIGTERM - 1)) & 1u;
        }
        return false;
    }
    // A listening socket at path; its descriptor (-1 when it cannot be made).
    static int ListeningSocket(const fs::path &path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.string().size() >= sizeof address.sun_path) return -1;
        std::strcpy(address.sun_path, path.c_str());
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0) return -1;
        if (bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
            listen(fd, 1) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
};

TEST_F(ReplayFileRun, OnlyARegularFileOfBoundedSizeIsRead) {
    const fs::path pipe = home_ / "replay.fifo";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const fs::path folder = home_ / "replay.d";
    fs::create_directory(folder);
    const fs::path socketPath = home_ / "replay.sock";
    const int socketFd = ListeningSocket(socketPath);
    ASSERT_GE(socketFd, 0) << std::strerror(errno);
    // One byte past the bound (a sparse file: nothing is written to disk).
    const fs::path large = home_ / "large.replay";
    std::ofstream(large).close();
    fs::resize_file(large, ormex::headless::kMaxReplayFileBytes + 1);
    const struct {
        const char *what;
        std::string path;
        std::string reason;
    } cases[] = {
        {"a named pipe", pipe.string(), "not a regular file"},
        {"an endless device", "/dev/zero", "not a regular file"},
        {"a folder", folder.string(), "not a regular file"},
        {"a socket", socketPath.string(), std::strerror(ENXIO)},
        {"a file past the bound", large.string(),
         "it holds more than " + std::to_string(ormex::headless::kMaxReplayFileBytes) + " bytes"},
        {"a missing file", (home_ / "missing.replay").string(), std::strerror(ENOENT)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        StartHeadless({"--replay", c.path});
        const int status = WaitForEnd();
        ASSERT_NE(status, -1) << "still running: the replay file blocks or is read on\n"
                              << Output();
        EXPECT_EQ(status, 2) << Output();
        EXPECT_NE(
            Output().find("ormex: cannot read the replay file " + c.path + ": " + c.reason + "\n"),
            std::string::npos)
            << Output();
    }
    close(socketFd);
}

// A replay that names a named pipe, asked to quit by SIGTERM once its quit-signal handler is
// in place: the run ends (it refused the pipe at once) with the status of a bad replay file.
// It used to wait in the pipe's opening for ever, the signal notwithstanding.
TEST_F(ReplayFileRun, AReplayOfANamedPipeEndsWhenAskedToQuit) {
    const fs::path pipe = home_ / "replay.fifo";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    StartHeadless({"--replay", pipe.string()});
    if (WaitUntil([&] { return CatchesQuitSignal(); })) kill(pid_, SIGTERM);
    const int status = WaitForEnd();
    ASSERT_NE(status, -1) << "still waiting on the named pipe after SIGTERM\n" << Output();
    EXPECT_EQ(status, 2) << Output();
    EXPECT_NE(
        Output().find("cannot read the replay file " + pipe.string() + ": not a regular file"),
        std::string::npos)
        << Output();
}

} // namespace
