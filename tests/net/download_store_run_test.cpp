// Headless runs of the whole program whose script fetches a structure over HTTP from a server
// on the loopback address, under a limit on the size of the files the run writes (as
// `ulimit -f` or a quota sets it): a reply the download's file cannot take whole is a failed
// write. The run names the file and the system's reason, as a refused download does, leaves
// neither a file at the download's name nor a staging file, and ends with status 1. It used to
// say nothing of the file (only the transfer library's words) and end with 0.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "headless_child_run.h"
#include "misbehaving_servers.h"

namespace ormex::testing {
namespace {

class DownloadStoreRun : public HeadlessChildRun {};

// A structure server that answers every request with `body` (its length announced).
LocalSocketServer::Script StructureServer(std::string body, std::shared_ptr<SeenRequests> seen) {
    return [body, seen](int fd) {
        seen->Add(ReceiveHttpRequest(fd));
        SendOrGone(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\nConnection: close\r\n\r\n" + body);
    };
}

TEST_F(DownloadStoreRun, AReplyItsFileCannotTakeIsAFailedWriteAndLeavesNoFile) {
    // A small structure after 192 KB of remarks: three times the smaller limit below, far
    // below the larger one.
    std::string body;
    while (body.size() < (192u << 10))
        body += "REMARK   99 PADDING OF THE REPLY                                               \n";
    body += ReadWhole(std::string(ORMEX_FIXTURES) + "/pdb/mini.pdb");
    const fs::path stored = home_ / "download" / "1abc.pdb";
    const struct {
        const char *what;
        rlim_t limit;
        int status;
    } cases[] = {
        {"a limit the reply stays within", 64u << 20, 0},
        {"a limit the reply passes", 64u << 10, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto seen = std::make_shared<SeenRequests>();
        LocalSocketServer server(StructureServer(body, seen));
        const fs::path script = home_ / "fetch.txt";
        std::ofstream(script) << "please do\nprint on stdout;\nopen pdb from \"net\" \"1abc\";\n"
                                 "print \"after the download\";\nthank you\n";
        fs::remove_all(home_ / "download");
        fileSizeLimit_ = c.limit;
        StartHeadless({script.string()}, {"ORMEX_kStructureArchiveBase=http://127.0.0.1:" +
                                          std::to_string(server.Port())});
        const int status = WaitForEnd();
        ASSERT_NE(status, -1) << "still running\n" << Output();
        EXPECT_EQ(seen->Text(), "GET /pdb/files/1abc.pdb HTTP/1.1\n");
        EXPECT_EQ(status, c.status) << Output();
        // The script goes on after the download, as after any import that failed.
        EXPECT_NE(Output().find("after the download"), std::string::npos) << Output();
        if (c.status == 0) {
            EXPECT_EQ(ReadWhole(stored.string()), body);
            EXPECT_EQ(Downloaded(), std::vector<std::string>{"1abc.pdb"});
        } else {
            EXPECT_NE(Output().find("Cannot store the download in " + stored.string() + ": " +
                                    std::strerror(EFBIG) + ".\n"),
                      std::string::npos)
                << Output();
            EXPECT_EQ(Downloaded(), std::vector<std::string>{});
        }
        fs::remove(home_ / "usrstuff" / "Default.prf"); // the next case writes its own
    }
}

} // namespace
} // namespace ormex::testing
