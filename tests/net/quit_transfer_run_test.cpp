// A headless run of the program whose script imports from a server on the loopback address
// that sends for ever (a reply that never stalls and is far from any size bound), asked to
// quit by SIGTERM while the transfer runs: the run ends by the road of Quit and leaves
// neither the file nor a staging file. Once through the download server's protocol (a
// keyword search), once through the web (an Entrez search, which has no progress window).
// The waits are bounded far below the transfer's own time-outs; no duration is measured.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "headless_child_run.h"
#include "misbehaving_servers.h"

namespace ormex::testing {
namespace {

using namespace std::chrono_literals;

// The child run and its bound (far below the transfers' own overall time-outs, which would
// end them otherwise) come from HeadlessChildRun.
class QuitTransferRun : public HeadlessChildRun {
  protected:
    // Waits (bounded) until the server heard the request; false when the run ended first.
    bool WaitForRequest(const SeenRequests &seen) {
        return WaitUntil([&] { return seen.Count() > 0; });
    }
    // Every file of the run's download folder.
    std::vector<std::string> Downloaded() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(home_ / "download", ec))
            names.push_back(e.path().filename().string());
        return names;
    }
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
        StartHeadless({script.string()},
                      {"ORMEX_kEntrezBase=http://127.0.0.1:" + std::to_string(server.Port())});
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
        fs::remove(home_ / "usrstuff" / "Default.prf"); // the next case writes its own
    }
}

} // namespace
} // namespace ormex::testing
