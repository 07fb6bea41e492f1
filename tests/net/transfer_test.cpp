// The HTTP transfer layer and the public fetchers against a local stand-in of the web
// services (tests/net/http_server.py): good replies, error pages, cut and slow replies,
// replies too large, redirect loops, and TLS with a certificate trusted for the run or one
// that names another host.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/fileutil.h"
#include "core/folders.h"
#include "core/progress.h"
#include "core/reset.h"
#include "local_servers.h"
#include "model/pdb_in.h"
#include "net/http_transfer.h"
#include "net/public_downloads.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "read_file.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex::testing {
namespace {

// The replies folder of a run: the recorded ones, plus 1ubi.pdb and a packed DN6 map.
void PrepareReplies(const fs::path &dir) {
    fs::create_directories(dir);
    for (const auto &e : fs::directory_iterator(std::string(ORMEX_FIXTURES) + "/../net/replies"))
        fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
    std::ofstream(dir / "1ubi.pdb", std::ios::binary)
        << testing_util::ReadGzipped(std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz");
    const std::string map = ReadWhole(std::string(ORMEX_FIXTURES) + "/maps/density.dn6");
    gzFile out = gzopen((dir / "1abc.omap.gz").c_str(), "wb");
    gzwrite(out, map.data(), static_cast<unsigned>(map.size()));
    gzclose(out);
    // A reply of 27 KB that expands to 8 MB.
    fs::copy_file(std::string(ORMEX_FIXTURES) + "/pdb/cases/bomb.pdb.gz", dir / "bomb.omap.gz",
                  fs::copy_options::overwrite_existing);
}

class TransferTest : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        dir_ = fs::temp_directory_path() / ("ormex_net_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "download");
        PrepareReplies(dir_ / "replies");
        SetFolderPath(kFolderDownload, (dir_ / "download").c_str());
        gDownloadParID = kFolderDownload;
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
        log_ = (dir_ / "requests.log").string();
    }
    void TearDown() override {
        server_.Stop();
        ResetFolders();
        fs::remove_all(dir_);
        StartStateTest::TearDown();
    }
    // The plain server, every service pointed at it.
    void StartPlain() {
        ASSERT_TRUE(server_.Start((dir_ / "replies").string(), log_));
        PointServicesAt("http://127.0.0.1:" + std::to_string(server_.Port()));
    }
    static void PointServicesAt(const std::string &base) {
        for (char *s : {kSequenceDbBase, kEntrezBase, kStructureArchiveBase, kDensityServerBase,
                        kBlastPortalBase, kModelServerBase, kMotifServerBase})
            std::snprintf(s, kServiceBaseLen, "%s", base.c_str());
    }
    std::string Url(const std::string &path) const {
        return "http://127.0.0.1:" + std::to_string(server_.Port()) + path;
    }
    std::string Download(const std::string &name) const {
        return (dir_ / "download" / name).string();
    }

    fs::path dir_;
    std::string log_;
    LocalHttpServer server_;
};

TEST_F(TransferTest, AGoodReplyReplacesTheFileOnlyWhenComplete) {
    StartPlain();
    const std::string target = Download("entry.pdb");
    std::ofstream(target) << "the old content\n";
    // Error page, cut reply, redirect loop: the old file stays.
    const struct {
        const char *path;
        HttpResult result;
    } cases[] = {{"/error", kHttpStatus},
                 {"/pdb/files/9zzz.pdb", kHttpStatus},
                 {"/truncated", kHttpFailed},
                 {"/loop", kHttpFailed}};
    for (const auto &c : cases) {
        HttpRequest r;
        r.url = Url(c.path);
        EXPECT_EQ(HttpToFile(r, target).result, c.result) << c.path;
        EXPECT_EQ(ReadWhole(target), "the old content\n") << c.path;
    }
    HttpRequest good;
    good.url = Url("/pdb/files/1ubi.pdb");
    const HttpOutcome o = HttpToFile(good, target);
    EXPECT_EQ(o.result, kHttpDone);
    EXPECT_EQ(o.status, 200);
    EXPECT_EQ(ReadWhole(target), ReadWhole((dir_ / "replies" / "1ubi.pdb").string()));
    // No temporary file is left beside it.
    int files = 0;
    for (const auto &e : fs::directory_iterator(dir_ / "download")) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

// libcurl (and the libraries it needs) is not loaded with the program: the first transfer
// loads it, and that transfer works as every later one. Checked in a fresh process, since
// the other cases of this program have loaded it already.
TEST_F(TransferTest, LibcurlIsLoadedByTheFirstTransfer) {
    StartPlain();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string url = Url("/big?mb=1");
    EXPECT_EXIT(
        {
            const bool before = dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD) != nullptr;
            HttpRequest r;
            r.url = url;
            MemoryChunk chunk;
            const bool done = HttpToMemory(r, &chunk).result == kHttpDone;
            const bool whole = done && chunk.size == 1u << 20;
            std::free(chunk.data);
            void *after = dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD);
            std::fprintf(stderr, "loaded before %d, transfer %d, loaded after %d\n", before, whole,
                         after != nullptr);
            server_.Stop(); // the child's own server, which holds its output open
            std::exit(!before && whole && after ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "loaded before 0, transfer 1, loaded after 1");
}

TEST_F(TransferTest, TooLargeSlowAndMemoryRepliesAreBounded) {
    StartPlain();
    gTransferLimits[kTransferJobResult].maxMB = 1;
    HttpRequest big;
    big.url = Url("/big?mb=3");
    EXPECT_EQ(HttpToFile(big, Download("big")).result, kHttpTooLarge);
    EXPECT_FALSE(fs::exists(Download("big")));
    MemoryChunk chunk;
    EXPECT_EQ(HttpToMemory(big, &chunk).result, kHttpTooLarge);
    EXPECT_EQ(chunk.data, nullptr);
    EXPECT_EQ(chunk.size, 0u);
    big.url = Url("/big?mb=1");
    gTransferLimits[kTransferJobResult].maxMB = 2;
    ASSERT_EQ(HttpToMemory(big, &chunk).result, kHttpDone);
    EXPECT_EQ(chunk.size, 1u << 20);
    EXPECT_EQ(chunk.data[chunk.size], 0);
    std::free(chunk.data);

    gTransferLimits[kTransferJobResult].stallSeconds = 1;
    HttpRequest slow;
    slow.url = Url("/slow?s=20");
    EXPECT_EQ(HttpToFile(slow, Download("slow")).result, kHttpTimedOut);
    EXPECT_FALSE(fs::exists(Download("slow")));
}

TEST_F(TransferTest, CertificatesAreVerified) {
    ASSERT_TRUE(MakeCertificate(dir_.string(), "good", true));
    ASSERT_TRUE(MakeCertificate(dir_.string(), "other", false));
    for (const bool matching : {true, false}) {
        const std::string name = matching ? "good" : "other";
        LocalHttpServer tls;
        ASSERT_TRUE(tls.Start((dir_ / "replies").string(), log_, (dir_ / (name + ".crt")).string(),
                              (dir_ / (name + ".key")).string()));
        std::snprintf(gHttpCABundle, kServiceBaseLen, "%s", (dir_ / (name + ".crt")).c_str());
        HttpRequest r;
        r.url = "https://127.0.0.1:" + std::to_string(tls.Port()) + "/uniprot/P69905.fasta";
        const HttpOutcome o = HttpToFile(r, Download("P69905.fasta"));
        EXPECT_EQ(o.result, matching ? kHttpDone : kHttpFailed) << name << ": " << o.detail;
        EXPECT_EQ(fs::exists(Download("P69905.fasta")), matching);
        // Without the run's authority the system's do not know the certificate.
        gHttpCABundle[0] = 0;
        if (matching) {
            fs::remove(Download("P69905.fasta"));
            EXPECT_EQ(HttpToFile(r, Download("P69905.fasta")).result, kHttpFailed);
            EXPECT_FALSE(fs::exists(Download("P69905.fasta")));
        }
    }
}

TEST_F(TransferTest, MemoryChunksAndTheRunningMarker) {
    MemoryChunk chunk;
    char a[10], b[20], c[5];
    std::memset(a, 'a', sizeof a);
    std::memset(b, 'b', sizeof b);
    std::memset(c, 'c', sizeof c);
    EXPECT_EQ(WriteMemoryCallback(a, 1, sizeof a, &chunk), 10u);
    EXPECT_EQ(WriteMemoryCallback(b, 2, 10, &chunk), 20u);
    EXPECT_EQ(WriteMemoryCallback(c, 5, 1, &chunk), 5u);
    EXPECT_EQ(chunk.size, 35u);
    EXPECT_EQ(chunk.data[35], 0);
    std::free(chunk.data);

    const std::string path = Download("blast.txt");
    std::FILE *f = std::fopen(path.c_str(), "w");
    stillRunning = 0;
    std::string first = "<html>job page\n", second = "Status: running\n", third = "later\n";
    WriteBlastFileCallback(first.data(), 1, first.size(), f);
    WriteBlastFileCallback(second.data(), 1, second.size(), f);
    WriteBlastFileCallback(third.data(), 1, third.size(), f);
    std::fclose(f);
    EXPECT_EQ(stillRunning, 1);
    EXPECT_EQ(ReadWhole(path), first);
    EXPECT_EQ(TextAfterMarker("x &prjid=123\">y", "&prjid=", "\">", 15), "123");
    EXPECT_EQ(TextAfterMarker("none", "&prjid=", "\">", 15), "");
}

TEST_F(TransferTest, TheFetchersNameTheirFilesAndCheckWhatCame) {
    StartPlain();
    ASSERT_EQ(ImportPdbFromRCSB("1ubi"), 0);
    EXPECT_EQ(std::string(gPathAndFilename), Download("1ubi.pdb"));
    EXPECT_EQ(ReadWhole(Download("1ubi.pdb")), ReadWhole((dir_ / "replies" / "1ubi.pdb").string()));
    // A missing entry stores nothing (the error page is not an entry).
    EXPECT_EQ(ImportPdbFromRCSB("9zzz"), 1);
    EXPECT_FALSE(fs::exists(Download("9zzz.pdb")));

    ASSERT_EQ(DoImportKeldaprot("P69905", ".txt"), 0);
    EXPECT_EQ(ReadWhole(Download("P69905.txt")),
              ReadWhole((dir_ / "replies" / "P69905.txt").string()));

    ASSERT_EQ(DoImportNCBI("NP_000509", 1), 0);
    EXPECT_EQ(ReadWhole(Download("NP_000509.fas")),
              ReadWhole((dir_ / "replies" / "entrez_4504349.fasta").string()));
    EXPECT_EQ(DoImportNCBI("NM_nothing", 0), 1); // no id found
    EXPECT_FALSE(fs::exists(Download("NM_nothing.fas")));

    ASSERT_EQ(ImportDN6_FromUppsala("1abc"), 0);
    EXPECT_EQ(ReadWhole(Download("1abc.omap")),
              ReadWhole(std::string(ORMEX_FIXTURES) + "/maps/density.dn6"));
    EXPECT_FALSE(fs::exists(Download("1abc.omap.gz")));
    const std::string log = ReadWhole(log_);
    EXPECT_NE(log.find("POST /cgi-bin/eds/gen_maps_zip.pl?pdbCode=1abc\n"
                       "mapformat=omap&pdbCode=1abc&page=generate&maptype=2fofc\n"),
              std::string::npos)
        << log;
    // Links that leave the server's paths are refused.
    EXPECT_EQ(ImportDN6_FromUppsala("evil"), 1);
    EXPECT_EQ(ImportDN6_FromUppsala("up"), 1);
    EXPECT_EQ(ReadWhole(log_).find("passwd"), std::string::npos);
}

// What a test clock does at its third reading by a long job (every reading is a second on):
// only the expansion of the map is a long job of the fetch.
i64 gClockMs = 0;
int gClockReadings = 0;
void (*gClockAction)() = nullptr;
i64 ActingClock() {
    if (++gClockReadings == 3 && gClockAction) gClockAction();
    return gClockMs += 1000;
}

// The map's reply expands within the map transfer's largest size: past it the expansion is
// stopped with a message that names the limit; Esc and a quit signal stop it without one.
// Neither the map nor the packed reply nor a staging file is left, and a map downloaded
// before stays as it was.
TEST_F(TransferTest, AMapExpandsWithinTheMapLimitAndStopsOnEscOrAQuitSignal) {
    StartPlain();
    InstallQuitSignalHandlers();
    const struct {
        const char *what;
        u32 limitMB;
        void (*action)();
        const char *message;
    } cases[] = {
        {"past the limit", 1, nullptr,
         "The map was not kept: it expands to more than 1 MB, the limit for maps."},
        {"Esc", 64, [] { headless::QueueKey(static_cast<char>(kEscapeCharCode)); }, nullptr},
        {"quit signal", 64, [] { std::raise(SIGTERM); }, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        std::ofstream(Download("bomb.omap")) << "old map";
        gTransferLimits[kTransferMap].maxMB = c.limitMB;
        gClockReadings = 0;
        gClockAction = c.action;
        SetLongJobClock(&ActingClock);
        EXPECT_EQ(ImportDN6_FromUppsala("bomb"), 1);
        SetLongJobClock(nullptr);
        ClearQuitSignal();
        if (c.message) {
            EXPECT_EQ(headless::Messages(), std::vector<std::string>{c.message});
        } else {
            EXPECT_EQ(headless::Messages(), std::vector<std::string>{});
        }
        std::vector<std::string> left;
        for (const auto &e : fs::directory_iterator(dir_ / "download"))
            left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"bomb.omap"});
        EXPECT_EQ(ReadWhole(Download("bomb.omap")), "old map");
    }
    std::signal(SIGTERM, SIG_DFL);
    // Within the limit the map is kept whole.
    gTransferLimits[kTransferMap].maxMB = 8;
    ASSERT_EQ(ImportDN6_FromUppsala("bomb"), 0);
    EXPECT_EQ(ReadWhole(Download("bomb.omap")).size(), 8000328u);
    EXPECT_FALSE(fs::exists(Download("bomb.omap.gz")));
}

TEST_F(TransferTest, NamesThatWouldLeaveTheDownloadFolderAreRefused) {
    StartPlain();
    for (const char *bad : {"../etc/passwd", "/abs", ".hidden", "a b", "x;rm", "",
                            "averyveryveryveryveryveryveryveryveryveryveryveryveryverylongname"}) {
        EXPECT_EQ(ImportFileName(bad, ".pdb"), "") << bad;
        EXPECT_EQ(ImportPdbFromRCSB(bad), 1) << bad;
    }
    EXPECT_EQ(ImportFileName("1abc", ".pdb"), "1abc.pdb");
    EXPECT_EQ(ImportFileName("P69905", ".fasta"), "P69905.fasta");
    // Nothing was asked of the server, and nothing was written outside the folder.
    EXPECT_EQ(ReadWhole(log_), "");
    EXPECT_FALSE(fs::exists(dir_ / "etc"));
}

} // namespace
} // namespace ormex::testing
