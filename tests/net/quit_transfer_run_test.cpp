// A headless run of the program whose script imports from a server on the loopback address
// that sends for ever (a reply that never stalls and is far from any size bound), asked to
// quit by SIGTERM while the transfer runs: the run ends by the road of Quit and leaves
// neither the file nor a staging file. Once through the download server's protocol (a
// keyword search), once through the web (an Entrez search, which has no progress window).
// The waits are bounded far below the transfer's own time-outs; no duration is measured.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "misbehaving_servers.h"

extern char **environ;

namespace ormex::testing {
namespace {

using namespace std::chrono_literals;

// Far beyond what starting the program and a quit need in a sanitizer build, and far below
// the factory overall time-outs (15 minutes) that would end the transfers otherwise.
constexpr auto kBound = 90s;

class QuitTransferRun : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ormex-quitnet-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home_ = tmpl;
        const fs::path bin(ORMEX_BIN_DIR);
        fs::create_directory_symlink(bin / "_stuff_", home_ / "_stuff_");
        fs::copy(bin / "usrstuff", home_ / "usrstuff", fs::copy_options::recursive);
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(home_, ec);
    }

    // Runs `ormex --headless script` with ORMEX_HOME and the extra environment.
    void Start(const fs::path &script, const std::vector<std::string> &extraEnv) {
        const std::string program = (fs::path(ORMEX_BIN_DIR) / "ormex").string();
        const std::string out = (home_ / "out.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> env;
        for (char **e = environ; *e; ++e)
            if (std::string(*e).rfind("ORMEX_", 0) != 0) env.push_back(*e);
        env.push_back("ORMEX_HOME=" + home_.string());
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char *> envp;
        for (std::string &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = {program, "--headless", script.string()};
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()),
                  0);
        posix_spawn_file_actions_destroy(&actions);
    }
    std::string Output() const { return ReadWhole((home_ / "out.txt").string()); }

    // Waits (bounded) until the server heard the request; false when the run ended first.
    bool WaitForRequest(const SeenRequests &seen) {
        const auto until = std::chrono::steady_clock::now() + kBound;
        while (std::chrono::steady_clock::now() < until) {
            if (seen.Count() > 0) return true;
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // Sends SIGTERM and waits (bounded) for the end: the exit status, -1 when it runs on.
    int TerminateAndWait() {
        kill(pid_, SIGTERM);
        const auto until = std::chrono::steady_clock::now() + kBound;
        int status = 0;
        while (std::chrono::steady_clock::now() < until) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }
    // Every file of the run's download folder.
    std::vector<std::string> Downloaded() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(home_ / "download", ec))
            names.push_back(e.path().filename().string());
        return names;
    }

    fs::path home_;
    pid_t pid_ = -1;
};

TEST_F(QuitTransferRun, SigtermEndsAnImportFromAServerThatNeverStops) {
    const struct {
        const char *what;
        bool downloadServer;
        const char *statement; // the import, %s the server's address
        const char *request;   // what the server is asked
    } cases[] = {
        {"keyword search", true, "open pdb from \"127.0.0.1:%d\" \"heme\";",
         "MAC  400    0 SEARCH_KW heme"},
        {"Entrez search", false, "open seq from \"127.0.0.1:%d\" \"NP_000509\";",
         "GET /entrez/eutils/esearch.fcgi?db=protein&term=NP_000509 HTTP/1.1"},
    };
    for (const auto &c : cases) {
        auto seen = std::make_shared<SeenRequests>();
        LocalSocketServer server(c.downloadServer
                                     ? MisbehavingDownloadServer(Misbehaviour::kSteady, seen)
                                     : MisbehavingHttpServer(Misbehaviour::kSteady, seen));
        char statement[256];
        std::snprintf(statement, sizeof statement, c.statement, server.Port());
        const fs::path script = home_ / "import.txt";
        std::ofstream(script) << "please do\nprint on stdout;\n"
                              << statement << "\nprint \"after the import\";\nthank you\n";
        Start(script, {"ORMEX_kEntrezBase=http://127.0.0.1:" + std::to_string(server.Port())});
        ASSERT_TRUE(WaitForRequest(*seen)) << c.what << ": never asked\n" << Output();
        std::this_thread::sleep_for(300ms); // the reply is flowing
        const int status = TerminateAndWait();
        ASSERT_NE(status, -1) << c.what << ": still running after SIGTERM";
        EXPECT_EQ(seen->Text(), std::string(c.request) + "\n") << c.what;
        // The script stops as any script asked to quit does, by the road of Quit.
        EXPECT_EQ(status, 2) << c.what << "\n" << Output();
        EXPECT_NE(Output().find("script stopped: the program was asked to quit"), std::string::npos)
            << c.what << "\n"
            << Output();
        EXPECT_EQ(Output().find("after the import"), std::string::npos) << c.what;
        EXPECT_TRUE(fs::exists(home_ / "usrstuff" / "Default.prf")) << c.what;
        EXPECT_EQ(Downloaded(), std::vector<std::string>{}) << c.what;
    }
}

} // namespace
} // namespace ormex::testing
