// The bounds every transfer runs under, against misbehaving servers on the loopback address
// that the test starts itself: endless replies (announced or not), trickles, replies that
// never end. Each route (the download server, the sequence database, the Entrez search, the
// density-map request, the structure archive) stops at its largest size, its stall time-out
// or its overall time-out with a message that names the bound, and leaves no file, staging
// file or target. Esc, a quit signal and interruptions by other signals are honoured as well.
// The time-outs are shortened for the run; nothing measures a duration.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../case_name.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "misbehaving_servers.h"
#include "net/http_transfer.h"
#include "net/public_downloads.h"
#include "net/socket_protocol.h"
#include "net/transfer_guard.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex::testing {
namespace {

// One way a fetch reaches a server.
struct Route {
    const char *name;
    bool downloadServer;  // the download server's protocol, else HTTP
    const char *kindName; // what the messages call its kind
    const char *request;  // the beginning of what the server must have been asked
    std::function<i32(const std::string &download)> run; // 0 done
};

std::vector<Route> Routes() {
    return {
        {"download server", true, "structure files", "MAC  400    0 SEARCH_KW heme",
         [](const std::string &download) {
             std::snprintf(gPathAndFilename, kPathMax, "%s/heme.txt", download.c_str());
             std::string request = RequestHeader() + "SEARCH_KW heme";
             request.resize(request.size() + 32, 0);
             u8 newer = 0;
             return ConnectToServer(&gSocketInfo, request.data(), 1, 0, &newer, kTransferStructure);
         }},
        {"sequence database", false, "sequences", "GET /uniprot/P69905.fasta ",
         [](const std::string &) { return DoImportKeldaprot("P69905", ".fasta"); }},
        {"Entrez search", false, "sequences",
         "GET /entrez/eutils/esearch.fcgi?db=protein&term=NP_000509 ",
         [](const std::string &) { return DoImportNCBI("NP_000509", 1); }},
        {"density-map request", false, "job results",
         "POST /cgi-bin/eds/gen_maps_zip.pl?pdbCode=1abc ",
         [](const std::string &) { return ImportDN6_FromUppsala("1abc"); }},
        {"structure archive", false, "structure files", "GET /pdb/files/1ubi.pdb ",
         [](const std::string &) { return ImportPdbFromRCSB("1ubi"); }},
    };
}

class TransferBoundsTest : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        dir_ = fs::temp_directory_path() / ("ormex_bounds_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "download");
        UseFolders();
    }
    void UseFolders() const {
        SetFolderPath(kFolderDownload, (dir_ / "download").c_str());
        gDownloadParID = kFolderDownload;
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
    }
    // The start state again, between the cases of one test.
    void Fresh() const {
        ResetToStartState();
        UseFolders();
    }
    void TearDown() override {
        ResetFolders();
        fs::remove_all(dir_);
        StartStateTest::TearDown();
    }
    // The same bounds for every kind: 1 MB, stall and overall time-outs in seconds.
    static void Limit(u32 mb, u32 stall, u32 total) {
        for (TransferLimits &l : gTransferLimits)
            l = TransferLimits{mb, stall, total};
    }
    // A misbehaving server for the route, every service and the download server pointed
    // at it.
    std::unique_ptr<LocalSocketServer> Serve(const Route &route, Misbehaviour how) {
        seen_ = std::make_shared<SeenRequests>();
        auto server = std::make_unique<LocalSocketServer>(
            route.downloadServer ? MisbehavingDownloadServer(how, seen_)
                                 : MisbehavingHttpServer(how, seen_));
        const std::string base = "http://127.0.0.1:" + std::to_string(server->Port());
        for (char *s : {kSequenceDbBase, kEntrezBase, kStructureArchiveBase, kDensityServerBase})
            std::snprintf(s, kServiceBaseLen, "%s", base.c_str());
        std::snprintf(gSocketInfo.host, sizeof gSocketInfo.host, "127.0.0.1");
        gSocketInfo.port = server->Port();
        return server;
    }
    // Every file of the download folder (targets and staging files alike).
    std::vector<std::string> DownloadedFiles() const {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(dir_ / "download"))
            names.push_back(e.path().filename().string());
        return names;
    }
    static int Said(const std::string &message) {
        int n = 0;
        for (const std::string &m : headless::Messages())
            n += m == message;
        return n;
    }
    static bool SaidAStop() {
        for (const std::string &m : headless::Messages())
            if (m.rfind("The transfer was stopped", 0) == 0) return true;
        return false;
    }

    fs::path dir_;
    std::shared_ptr<SeenRequests> seen_;
};

class EveryRoute : public TransferBoundsTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(EveryRoute, StopsAtItsBoundsSaysWhichAndKeepsNothing) {
    const Route route = Routes()[GetParam()];
    const std::string kind = route.kindName;
    const struct {
        Misbehaviour how;
        TransferLimits limits;
        std::string message;
    } cases[] = {
        {Misbehaviour::kEndless,
         {1, 30, 60},
         "The transfer was stopped: the server sent more than 1 MB, the limit for " + kind +
             ". Nothing was kept."},
        {Misbehaviour::kAnnounceBig,
         {1, 30, 60},
         "The transfer was stopped: the server sent more than 1 MB, the limit for " + kind +
             ". Nothing was kept."},
        {Misbehaviour::kTrickle,
         {64, 1, 60},
         "The transfer was stopped: almost nothing came for 1 second, the limit for " + kind +
             ". Nothing was kept."},
        {Misbehaviour::kSteady,
         {64, 1, 2},
         "The transfer was stopped: it took longer than 2 seconds, the limit for " + kind +
             ". Nothing was kept."},
    };
    for (const auto &c : cases) {
        Fresh();
        Limit(c.limits.maxMB, c.limits.stallSeconds, c.limits.totalSeconds);
        const auto server = Serve(route, c.how);
        EXPECT_NE(route.run((dir_ / "download").string()), 0) << c.message;
        EXPECT_EQ(Said(c.message), 1) << c.message;
        EXPECT_EQ(seen_->Text().rfind(route.request, 0), 0u) << seen_->Text();
        EXPECT_EQ(DownloadedFiles(), std::vector<std::string>{}) << c.message;
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, EveryRoute, ::testing::Range<size_t>(0, 5),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return testing_util::CaseName(Routes()[info.param].name);
                         });

// A bound of 0 stops nothing at once: the smallest bounds are 1 MB and 1 second, and the
// factory bounds are those written in the documentation.
TEST_F(TransferBoundsTest, FactoryBoundsAndTheSmallestOnes) {
    const TransferLimits factory[kTransferKinds] = {
        {256, 60, 900}, {1024, 120, 3600}, {64, 120, 900}, {64, 120, 900}, {512, 60, 1800}};
    for (int k = 0; k < kTransferKinds; ++k) {
        EXPECT_EQ(gTransferLimits[k].maxMB, factory[k].maxMB) << k;
        EXPECT_EQ(gTransferLimits[k].stallSeconds, factory[k].stallSeconds) << k;
        EXPECT_EQ(gTransferLimits[k].totalSeconds, factory[k].totalSeconds) << k;
    }
    Limit(0, 0, 0);
    TransferGuard guard(kTransferMap);
    EXPECT_EQ(guard.MaxBytes(), 1u << 20);
    EXPECT_EQ(guard.Check(0), kTransferGoOn);
    EXPECT_FALSE(guard.OverCap(1u << 20));
    EXPECT_TRUE(guard.OverCap((1u << 20) + 1));
    EXPECT_EQ(guard.Check(0), kTransferTooLarge); // a stop is kept
    EXPECT_EQ(guard.Message(), "The transfer was stopped: the server sent more than 1 MB, the "
                               "limit for maps. Nothing was kept.");
}

// The stop keys are Esc and Command-period; another key typed during a transfer is left
// for the program.
TEST_F(TransferBoundsTest, OnlyTheStopKeysAreTaken) {
    const struct {
        u8 ch;
        u16 modifiers;
        bool stops;
    } cases[] = {{kEscapeCharCode, 0, true},
                 {'.', kCmdKey, true},
                 {'.', 0, false},
                 {'a', kCmdKey, false},
                 {'a', 0, false}};
    for (const auto &c : cases) {
        Fresh();
        EXPECT_FALSE(TransferStopRequested());
        EventRecord key;
        key.what = kKeyDown;
        key.message = c.ch;
        key.modifiers = c.modifiers;
        PostEvent(key);
        EXPECT_EQ(TransferStopRequested(), c.stops) << c.ch;
        EXPECT_EQ(EventAvail(EventMask(kKeyDown), nullptr), !c.stops) << c.ch;
    }
}

// Esc typed before or during a transfer stops it, with a progress window or without; a
// cancelled exchange with the download server does not go on to the second server.
TEST_F(TransferBoundsTest, EscStopsATransferWithoutAWindowToo) {
    Limit(64, 30, 60);
    const std::vector<Route> routes = Routes();
    auto first = Serve(routes[0], Misbehaviour::kSteady);
    auto seenFirst = seen_;
    LocalSocketServer second(MisbehavingDownloadServer(Misbehaviour::kSteady, seen_));
    std::snprintf(gSocketInfo2.host, sizeof gSocketInfo2.host, "127.0.0.1");
    gSocketInfo2.port = second.Port();
    PostEvent(kKeyDown, kEscapeCharCode);
    std::snprintf(gPathAndFilename, kPathMax, "%s/heme.txt", (dir_ / "download").c_str());
    std::string request = RequestHeader() + "SEARCH_KW heme";
    request.resize(request.size() + 32, 0);
    u8 newer = 0;
    EXPECT_EQ(ConnectToMultiServer(&gSocketInfo, request.data(), 1, 0, &newer, kTransferStructure),
              1);
    EXPECT_EQ(second.Connections(), 0);

    const auto web = Serve(routes[2], Misbehaviour::kSteady);
    for (const bool window : {false, true}) {
        PostEvent(kKeyDown, kEscapeCharCode);
        HttpRequest r;
        r.url = "http://127.0.0.1:" + std::to_string(web->Port()) + "/entrez/x";
        r.downloadProgress = window;
        MemoryChunk chunk;
        EXPECT_EQ(HttpToMemory(r, &chunk).result, kHttpCancelled) << window;
        EXPECT_EQ(chunk.data, nullptr);
    }
    EXPECT_FALSE(SaidAStop());
    EXPECT_EQ(DownloadedFiles(), std::vector<std::string>{});
}

// A quit signal that arrives while the server sends for ever ends the transfer (a cancel:
// nothing said, nothing kept), long before any bound would.
class QuitDuringTransfer : public TransferBoundsTest {
  protected:
    void SetUp() override {
        TransferBoundsTest::SetUp();
        InstallQuitSignalHandlers();
    }
    void TearDown() override {
        ClearQuitSignal();
        std::signal(SIGTERM, SIG_DFL);
        TransferBoundsTest::TearDown();
    }
};

TEST_F(QuitDuringTransfer, EndsTheTransferOfEveryRoute) {
    for (const Route &route : Routes()) {
        Fresh();
        ClearQuitSignal();
        // Bounds far beyond what a quit needs: the transfer must end by the signal.
        Limit(64, 60, 120);
        const auto server = Serve(route, Misbehaviour::kSteady);
        const pthread_t self = pthread_self();
        std::shared_ptr<SeenRequests> seen = seen_;
        std::thread signaller([seen, self] {
            for (int wait = 0; seen->Count() == 0 && wait < 3000; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            pthread_kill(self, SIGTERM);
        });
        EXPECT_NE(route.run((dir_ / "download").string()), 0) << route.name;
        signaller.join();
        EXPECT_TRUE(QuitSignalPending()) << route.name;
        EXPECT_FALSE(SaidAStop()) << route.name;
        EXPECT_EQ(DownloadedFiles(), std::vector<std::string>{}) << route.name;
    }
}

// Signals that interrupt the waits (here SIGUSR1 every 20 ms, without SA_RESTART) never
// start a wait's time afresh: the stall time-out still ends the exchange while they go on.
TEST_F(TransferBoundsTest, InterruptedWaitsKeepTheirDeadlines) {
    struct sigaction action {
    }, before{};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGUSR1, &action, &before);
    Limit(64, 1, 60);
    const Route route = Routes()[0];
    // The server sends its header and then nothing at all.
    seen_ = std::make_shared<SeenRequests>();
    std::shared_ptr<SeenRequests> seen = seen_;
    LocalSocketServer mute([seen](int fd) {
        LocalSocketServer::Send(fd, "ORMEX_SERVER 1 2 400 0 6 7 8 9 10 11 0");
        seen->Add(LocalSocketServer::ReceiveRequest(fd));
        LocalSocketServer::Send(fd, LocalSocketServer::Header16(0));
        while (PauseWhilePresent(fd, 50)) {
        }
    });
    std::snprintf(gSocketInfo.host, sizeof gSocketInfo.host, "127.0.0.1");
    gSocketInfo.port = mute.Port();
    constexpr int kSignals = 1000; // 20 s of interruptions
    std::atomic<bool> done{false};
    std::atomic<int> sent{0};
    const pthread_t self = pthread_self();
    std::thread interrupter([&] {
        while (!done && sent < kSignals) {
            pthread_kill(self, SIGUSR1);
            ++sent;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    EXPECT_EQ(route.run((dir_ / "download").string()), 1);
    done = true;
    interrupter.join();
    sigaction(SIGUSR1, &before, nullptr);
    EXPECT_LT(sent.load(), kSignals) << "the exchange ended only when the interruptions did";
    EXPECT_EQ(Said("The transfer was stopped: almost nothing came for 1 second, the limit for "
                   "structure files. Nothing was kept."),
              1);
    EXPECT_EQ(DownloadedFiles(), std::vector<std::string>{});
}

// A resolver that waits at a gate before the system's lookup: a name server that does not
// answer. The counters tell how many lookups began and ended.
std::atomic<bool> gGateOpen{false};
std::atomic<int> gLookupsBegun{0}, gLookupsEnded{0};
int GatedResolver(const char *node, const char *service, const addrinfo *hints, addrinfo **found) {
    ++gLookupsBegun;
    while (!gGateOpen)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int rc = getaddrinfo(node, service, hints, found);
    ++gLookupsEnded;
    return rc;
}

class HostLookupTest : public QuitDuringTransfer {
  protected:
    void SetUp() override {
        QuitDuringTransfer::SetUp();
        gGateOpen = false;
        gLookupsBegun = gLookupsEnded = 0;
    }
    void TearDown() override {
        // The abandoned lookup ends and frees its answer on its own thread.
        gGateOpen = true;
        for (int wait = 0; gLookupsEnded < gLookupsBegun && wait < 1000; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        SetHostResolver(nullptr);
        QuitDuringTransfer::TearDown();
    }
    i32 Fetch() {
        std::snprintf(gSocketInfo.host, sizeof gSocketInfo.host, "localhost");
        return Routes()[0].run((dir_ / "download").string());
    }
};

// The download server named by a loopback name: the lookup runs on its helper thread and
// the exchange goes on (here to the stall time-out of a trickling server).
TEST_F(HostLookupTest, ALoopbackNameIsResolved) {
    Limit(64, 1, 60);
    const auto server = Serve(Routes()[0], Misbehaviour::kTrickle);
    EXPECT_EQ(Fetch(), 1);
    EXPECT_EQ(seen_->Count(), 1);
    EXPECT_EQ(Said("The transfer was stopped: almost nothing came for 1 second, the limit for "
                   "structure files. Nothing was kept."),
              1);
    EXPECT_EQ(DownloadedFiles(), std::vector<std::string>{});
}

// A lookup that never answers: a quit signal ends the wait (nothing said, no connection, no
// file), and so does the overall time-out, with its message; the lookup itself is left to end
// on its own.
TEST_F(HostLookupTest, AStalledLookupEndsOnAQuitSignalAndOnTheOverallTimeOut) {
    SetHostResolver(&GatedResolver);
    Limit(64, 60, 120);
    const auto server = Serve(Routes()[0], Misbehaviour::kSteady);
    const pthread_t self = pthread_self();
    std::thread signaller([self] {
        for (int wait = 0; gLookupsBegun == 0 && wait < 3000; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        pthread_kill(self, SIGTERM);
    });
    EXPECT_EQ(Fetch(), 1);
    signaller.join();
    EXPECT_TRUE(QuitSignalPending());
    EXPECT_FALSE(gGateOpen) << "the wait ended only when the lookup did";
    EXPECT_EQ(gLookupsEnded, 0);
    EXPECT_EQ(server->Connections(), 0);
    EXPECT_FALSE(SaidAStop());
    EXPECT_EQ(Said("Can't resolve host name."), 0);
    EXPECT_EQ(DownloadedFiles(), std::vector<std::string>{});

    ClearQuitSignal();
    Fresh();
    gSocketInfo.port = server->Port();
    SetHostResolver(&GatedResolver);
    Limit(64, 60, 1);
    EXPECT_EQ(Fetch(), 1);
    EXPECT_EQ(gLookupsEnded, 0);
    EXPECT_EQ(server->Connections(), 0);
    EXPECT_EQ(Said("The transfer was stopped: it took longer than 1 second, the limit for "
                   "structure files. Nothing was kept."),
              1)
        << (headless::Messages().empty() ? "" : headless::Messages().back());
}

} // namespace
} // namespace ormex::testing
