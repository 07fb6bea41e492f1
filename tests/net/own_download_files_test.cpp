// The files a download writes under a name the program makes (its download folder and a name
// built from an entry's id) against the loopback servers: a structure fetched over HTTP, a
// reply of the download server's socket protocol, and a density map expanded from the packed
// file the map server sends. Such a name is the program's own file: when a link stands at it,
// the program writes there only when the link stays in the folder, or every link and the file
// it leads to are the running user's own. A link to another user's file outside, to a folder
// or to a named pipe is refused with a message naming the file and why, and what it leads to
// is left byte for byte, with its mode and owner.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/fileutil.h"
#include "core/folders.h"
#include "local_servers.h"
#include "net/http_transfer.h"
#include "net/public_downloads.h"
#include "net/socket_protocol.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex::testing {
namespace {

constexpr uid_t kOtherUser = 65534;
const std::string kGreeting = "ORMEX_SERVER 1 2 400 0 6 7 8 9 10 11 0";
const std::string kSearchReply = "hits of the keyword search\n";

// One writing road: the program's name for its file in the download folder, the text it
// writes there when it may, and the run of the road (true when it says it succeeded).
struct Road {
    const char *what;
    const char *name;
    std::function<std::string(const fs::path &replies)> expected;
    std::function<bool()> run;
};

class OwnDownloadFiles : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        dir_ = fs::temp_directory_path() / ("ormex_owndl_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "download");
        fs::create_directories(dir_ / "replies");
        // Outside the download folder, in the test's own temporary folder.
        fs::create_directories(dir_ / "elsewhere");
        SetFolderPath(kFolderDownload, (dir_ / "download").c_str());
        gDownloadParID = kFolderDownload;
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
        for (TransferLimits &l : gTransferLimits)
            l.stallSeconds = 5;
        std::ofstream(dir_ / "replies" / "1ubi.pdb") << "HEADER    the structure 1ubi\nEND\n";
        const std::string map = "a density map of 1abc\n";
        gzFile out = gzopen((dir_ / "replies" / "1abc.omap.gz").c_str(), "wb");
        gzwrite(out, map.data(), static_cast<unsigned>(map.size()));
        gzclose(out);
        ASSERT_TRUE(http_.Start((dir_ / "replies").string(), (dir_ / "requests.log").string()));
        const std::string base = "http://127.0.0.1:" + std::to_string(http_.Port());
        for (char *s : {kStructureArchiveBase, kDensityServerBase})
            std::snprintf(s, kServiceBaseLen, "%s", base.c_str());
    }
    void TearDown() override {
        http_.Stop();
        ResetFolders();
        fs::remove_all(dir_);
        StartStateTest::TearDown();
    }

    std::vector<Road> Roads() {
        return {
            {"a structure fetched over HTTP", "1ubi.pdb",
             [](const fs::path &r) { return ReadWhole((r / "1ubi.pdb").string()); },
             [] { return ImportPdbFromRCSB("1ubi") == 0; }},
            {"a reply of the download server", "heme.txt",
             [](const fs::path &) { return kSearchReply; },
             [] {
                 LocalSocketServer server([](int fd) {
                     LocalSocketServer::Send(fd, kGreeting);
                     LocalSocketServer::ReceiveRequest(fd);
                     LocalSocketServer::Send(
                         fd, LocalSocketServer::Header16(static_cast<long>(kSearchReply.size())));
                     LocalSocketServer::Send(fd, kSearchReply);
                 });
                 std::snprintf(gSocketInfo.host, sizeof gSocketInfo.host, "127.0.0.1");
                 gSocketInfo.port = server.Port();
                 gSocketInfo2.host[0] = 0;
                 std::snprintf(gPathAndFilename, kPathMax, "%s",
                               DownloadFolderPath("heme.txt").c_str());
                 std::string request = RequestHeader() + "SEARCH_KW heme";
                 request.resize(request.size() + 32, 0);
                 u8 newer = 0;
                 return ConnectToServer(&gSocketInfo, request.data(), 1, 0, &newer,
                                        kTransferStructure) == 0;
             }},
            {"a density map expanded from the server's packed file", "1abc.omap",
             [](const fs::path &) { return std::string("a density map of 1abc\n"); },
             [] { return ImportDN6_FromUppsala("1abc") == 0; }},
        };
    }

    // What a file is to the system: kind, owner, group, mode and bytes (a folder: its names).
    struct Look {
        fs::file_type type;
        uid_t owner;
        gid_t group;
        mode_t mode;
        std::string content;
        bool operator==(const Look &) const = default;
    };
    static Look LookAt(const fs::path &p) {
        struct stat st {};
        EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
        const fs::file_type type = fs::symlink_status(p).type();
        std::string content;
        if (type == fs::file_type::regular) content = ReadWhole(p.string());
        if (type == fs::file_type::directory)
            for (const auto &e : fs::directory_iterator(p))
                content += e.path().filename().string() + "=" + ReadWhole(e.path().string()) + ";";
        return {type, st.st_uid, st.st_gid, st.st_mode & 07777, content};
    }
    // The messages since the count `from`.
    static std::string MessagesSince(std::size_t from) {
        std::string all;
        const std::vector<std::string> &m = headless::Messages();
        for (std::size_t i = from; i < m.size(); ++i)
            all += m[i] + "\n";
        return all;
    }

    fs::path dir_;
    LocalHttpServer http_;
};

// A link at the program's name to what the program may not replace: refused, nothing written.
TEST_F(OwnDownloadFiles, ALinkOutToWhatTheRunMayNotReplaceIsRefusedAndLeftAsItWas) {
    struct Target {
        const char *what;
        std::function<fs::path()> make;
        const char *reason;
        bool rootOnly;
    };
    const fs::path elsewhere = dir_ / "elsewhere";
    const std::vector<Target> targets = {
        {"another user's file outside the folder",
         [&] {
             const fs::path p = elsewhere / "theirs.txt";
             std::ofstream(p) << "another user's own text\n";
             EXPECT_EQ(chown(p.c_str(), kOtherUser, kOtherUser), 0);
             EXPECT_EQ(chmod(p.c_str(), 0640), 0);
             return p;
         },
         "to a file that is not the running user's own", true},
        {"a folder",
         [&] {
             const fs::path p = elsewhere / "folder";
             fs::create_directories(p);
             std::ofstream(p / "inside.txt") << "inside\n";
             return p;
         },
         "to something that is not a regular file", false},
        {"a named pipe",
         [&] {
             const fs::path p = elsewhere / "pipe";
             EXPECT_EQ(mkfifo(p.c_str(), 0600), 0);
             return p;
         },
         "to something that is not a regular file", false},
    };
    for (const Road &road : Roads()) {
        for (const Target &t : targets) {
            SCOPED_TRACE(std::string(road.what) + " -> " + t.what);
            if (t.rootOnly && geteuid() != 0) {
                // Another user's file can only be made by root.
                continue;
            }
            const fs::path target = t.make();
            const fs::path link = dir_ / "download" / road.name;
            fs::create_symlink(target, link);
            const Look before = LookAt(target);
            const std::size_t from = headless::Messages().size();
            EXPECT_FALSE(road.run());
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_EQ(fs::read_symlink(link), target);
            EXPECT_TRUE(LookAt(target) == before) << "what the link leads to changed";
            const std::string said = MessagesSince(from);
            EXPECT_NE(said.find(link.string() + ": it leads to " + target.string()),
                      std::string::npos)
                << said;
            EXPECT_NE(said.find(t.reason), std::string::npos) << said;
            // Nothing of the download stays in the folder: only the link.
            int entries = 0;
            for (const auto &e : fs::directory_iterator(dir_ / "download"))
                entries += e.path() != link;
            EXPECT_EQ(entries, 0);
            fs::remove(link);
            fs::remove_all(target);
        }
    }
    if (geteuid() != 0) GTEST_SKIP() << "another user's file needs a run as root";
}

// A link that stays in the folder, and one out to the running user's own file, still work.
TEST_F(OwnDownloadFiles, ALinkInsideTheFolderOrToTheUsersOwnFileIsWrittenThrough) {
    for (const Road &road : Roads()) {
        const std::string expected = road.expected(dir_ / "replies");
        for (const bool inside : {true, false}) {
            SCOPED_TRACE(std::string(road.what) + (inside ? " (inside)" : " (own file outside)"));
            const fs::path target =
                inside ? dir_ / "download" / "kept" / "real.txt" : dir_ / "elsewhere" / "mine.txt";
            fs::create_directories(target.parent_path());
            std::ofstream(target) << "old text\n";
            ASSERT_EQ(chmod(target.c_str(), 0604), 0);
            const fs::path link = dir_ / "download" / road.name;
            fs::create_symlink(inside ? fs::path("kept/real.txt") : target, link);
            const std::size_t from = headless::Messages().size();
            EXPECT_TRUE(road.run()) << MessagesSince(from);
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_EQ(ReadWhole(target.string()), expected);
            const Look after = LookAt(target);
            EXPECT_EQ(after.mode, 0604u);
            EXPECT_EQ(after.owner, geteuid());
            fs::remove(link);
            fs::remove(target);
        }
    }
}

} // namespace
} // namespace ormex::testing
