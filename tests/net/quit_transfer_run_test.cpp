// A headless run of the program whose script imports from a server on the loopback address
// that sends for ever (a reply that never stalls and is far from any size bound), asked to
// quit by SIGTERM while the transfer runs: the run ends by the road of Quit and leaves
// neither the file nor a staging file. Once through the download server's protocol (a
// keyword search), once through the web (an Entrez search, which has no progress window);
// and once while a downloaded map expands.
// The waits are bounded far below the transfer's own time-outs; no duration is measured.
#include <gtest/gtest.h>
#include <zlib.h>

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

// A gzip reply of `members` copies of one member of 16 MB of zeros: about 16 KB a member,
// 16 MB expanded each (an expansion reads member after member).
std::string GzipOfZeros(const fs::path &scratch, int members) {
    gzFile out = gzopen(scratch.c_str(), "wb9");
    const std::string zeros(16 << 20, '\0');
    gzwrite(out, zeros.data(), static_cast<unsigned>(zeros.size()));
    gzclose(out);
    const std::string member = ReadWhole(scratch.string());
    fs::remove(scratch);
    std::string packed;
    for (int i = 0; i < members; ++i)
        packed += member;
    return packed;
}

// A density-map server: the map request is answered with the page that links to the map,
// the map's request with `packed`.
LocalSocketServer::Script MapServer(std::string packed, std::shared_ptr<SeenRequests> seen) {
    return [packed, seen](int fd) {
        const std::string request = ReceiveHttpRequest(fd);
        seen->Add(request);
        const std::string body = request.rfind("POST ", 0) == 0
                                     ? "<html><A HREF=\"/eds/bomb.omap.gz\">map</A></html>"
                                     : packed;
        SendOrGone(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\nConnection: close\r\n\r\n" + body);
    };
}

// A map reply of 1 MB that expands to a gigabyte (within the map transfer's limit), asked to
// quit while it expands: the expansion stops and neither the map, its packed reply nor a
// staging file is left (it once went on to write the whole gigabyte).
TEST_F(QuitTransferRun, SigtermStopsTheExpansionOfADownloadedMap) {
    auto seen = std::make_shared<SeenRequests>();
    LocalSocketServer server(MapServer(GzipOfZeros(home_ / "member.gz", 64), seen));
    const fs::path script = home_ / "map.txt";
    std::ofstream(script) << "please do\nprint on stdout;\nopen dn6 from \"127.0.0.1:"
                          << server.Port()
                          << "\" \"bomb\";\nprint \"after the import\";\nthank you\n";
    StartHeadless({std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz", script.string()},
                  {"ORMEX_kDensityServerBase=http://127.0.0.1:" + std::to_string(server.Port())});
    // The expansion writes its staging file beside the map: signalled once it holds a
    // megabyte, far from the gigabyte.
    const auto expanding = [&] {
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(home_ / "download", ec))
            if (e.path().filename().string().rfind(".bomb.omap.ormex-", 0) == 0 &&
                fs::file_size(e.path(), ec) > (1u << 20))
                return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil(expanding)) << seen->Text() << Output();
    const int status = TerminateAndWait();
    ASSERT_NE(status, -1) << "still running after SIGTERM";
    EXPECT_EQ(seen->Count(), 2) << seen->Text();
    EXPECT_EQ(status, 2) << Output();
    EXPECT_NE(Output().find("script stopped: the program was asked to quit"), std::string::npos)
        << Output();
    EXPECT_EQ(Output().find("after the import"), std::string::npos);
    EXPECT_EQ(Downloaded(), std::vector<std::string>{});
}

} // namespace
} // namespace ormex::testing
