// The download server's socket protocol against a scripted server on the loopback address:
// framing of requests, greetings good and bad, notice and reply lengths, replies cut short,
// the second server, and the update download that never touches the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/fileutil.h"
#include "core/folders.h"
#include "local_servers.h"
#include "net/socket_protocol.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex::testing {
namespace {

// The 400 is read as the server's version and equals the program's own, so no update is announced.
// The last number is the length of a notice that follows the greeting; 0 means none comes.
const std::string kGreeting = "ORMEX_SERVER 1 2 400 0 6 7 8 9 10 11 0";

// TCP keeps no boundaries between sends. The gap makes it likely that the client meets each piece
// in a read of its own instead of all of them in one block.
void Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
}

// Gives each test an empty folder of its own and short time-outs, and runs one exchange at a time
// through the global server and path settings.
class SocketProtocolTest : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        // The process id keeps test programs that run side by side out of each other's folder. The
        // folder is cleared first because an aborted run may have left files under the same id.
        dir_ = fs::temp_directory_path() / ("ormex_sock_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Downloads and temporary files share one folder, so the tests find every result under
        // dir_ and TearDown removes them together.
        SetFolderPath(kFolderDownload, dir_.c_str());
        gDownloadParID = kFolderDownload;
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
        for (TransferLimits &l : gTransferLimits)
            l.stallSeconds = 5;
        target_ = (dir_ / "reply.txt").string();
    }
    void TearDown() override {
        ResetFolders();
        fs::remove_all(dir_);
        StartStateTest::TearDown();
    }
    static void Point(SocketInfo &s, int port) {
        std::snprintf(s.host, sizeof s.host, "127.0.0.1");
        s.port = port;
    }
    // One exchange with the server on port with request, the reply into target_.
    i32 Exchange(int port, std::string request, u8 *newer = nullptr, u8 notice = 0) {
        Point(gSocketInfo, port);
        std::snprintf(gPathAndFilename, kPathMax, "%s", target_.c_str());
        // The client gets a writable buffer and may put its answer there, as the checksum request
        // does. The 32 zero bytes give it room and end the text: a request of 26 characters
        // becomes a buffer of 58 bytes.
        request.resize(request.size() + 32, 0);
        u8 flag = 0;
        const i32 rc = ConnectToServer(&gSocketInfo, request.data(), 1, notice,
                                       newer ? newer : &flag, kTransferStructure);
        // Copied after the call, so it holds whatever the exchange left in the buffer. The copy
        // ends at the first zero byte, which drops the padding.
        request_ = request.c_str();
        return rc;
    }
    static std::string LastMessage() {
        return headless::Messages().empty() ? "" : headless::Messages().back();
    }

    fs::path dir_;
    std::string target_;
    std::string request_;
};

// A server that greets, reads the request and answers with header and body.
LocalSocketServer::Script Answer(const std::string &greeting, const std::string &body,
                                 std::string *seen = nullptr, long announced = -2) {
    // The greeting and body are captured by value, so the script may outlive the arguments. Only
    // the pointer seen is copied, so its string must live as long as the server.
    return [=](int fd) {
        LocalSocketServer::Send(fd, greeting);
        Pause();
        const std::string request = LocalSocketServer::ReceiveRequest(fd);
        if (seen) *seen = request;
        // An announced value of -2 stands for the true body size. Other values go out as given,
        // which lets a test announce 1000 bytes and send 9, or announce a negative length.
        LocalSocketServer::Send(fd, LocalSocketServer::Header16(announced == -2
                                                                    ? static_cast<long>(body.size())
                                                                    : announced));
        Pause();
        LocalSocketServer::Send(fd, body);
    };
}

TEST_F(SocketProtocolTest, ARequestIsFramedAndTheReplyStored) {
    // Declared before the server, so it is destroyed after it and the script's pointer stays
    // valid.
    std::string seen;
    LocalSocketServer server(Answer(kGreeting, "results\n", &seen));
    const std::string request = RequestHeader() + "SEARCH_KW heme oxygenase";
    // The header takes 14 characters and the command 24. The server must see exactly these 38,
    // without the zero padding added in Exchange.
    ASSERT_EQ(request.size(), 38u);
    EXPECT_EQ(request.substr(0, 14), "MAC  400    0 ");
    ASSERT_EQ(Exchange(server.Port(), request), 0) << LastMessage();
    EXPECT_EQ(seen, request);
    EXPECT_EQ(ReadWhole(target_), "results\n");
}

TEST_F(SocketProtocolTest, BadGreetingsAndLengthsAreRefusedAndLeaveTheFile) {
    // The target exists beforehand, so a client that opened or cut it before the whole reply had
    // arrived would be caught.
    std::ofstream(target_) << "kept\n";
    // In order: a wrong first word, ten numbers instead of eleven, a notice length that is too
    // large, a negative one, a body of 9 bytes where 1000 were announced, and a negative reply
    // length.
    const struct {
        std::string greeting;
        std::string body;
        long announced;
        const char *message;
    } cases[] = {
        {"HELLO_SERVER 1 2 400 0 6 7 8 9 10 11 0", "x", 1, "Wrong server version."},
        {"ORMEX_SERVER 1 2 400 0 6 7 8 9 10 11", "x", 1, "Server Protocol Error !"},
        {"ORMEX_SERVER 1 2 400 0 6 7 8 9 10 11 3000", "x", 1, "Server Protocol Error !"},
        {"ORMEX_SERVER 1 2 400 0 6 7 8 9 10 11 -5", "x", 1, "Server Protocol Error !"},
        {kGreeting, "only part", 1000, "LOST connection"},
        {kGreeting, "x", -7, "Server Protocol Error !"},
    };
    for (const auto &c : cases) {
        LocalSocketServer server(Answer(c.greeting, c.body, nullptr, c.announced));
        EXPECT_EQ(Exchange(server.Port(), RequestHeader() + "SEARCH_KW x"), 1) << c.greeting;
        EXPECT_EQ(LastMessage(), c.message) << c.greeting;
        EXPECT_EQ(ReadWhole(target_), "kept\n") << c.greeting;
    }
}

TEST_F(SocketProtocolTest, NoticesAndVersions) {
    // A notice after the greeting is read and dropped; a newer server is announced.
    LocalSocketServer server([](int fd) {
        // Version 401 is above the program's 400, which sets the newer flag. The final 5 is the
        // length of "hello"; if those bytes were not consumed, they would be taken for the start
        // of the reply header.
        LocalSocketServer::Send(fd, "ORMEX_SERVER 1 2 401 0 6 7 8 9 10 11 5");
        Pause();
        LocalSocketServer::Send(fd, "hello");
        LocalSocketServer::ReceiveRequest(fd);
        LocalSocketServer::Send(fd, LocalSocketServer::Header16(2));
        Pause();
        LocalSocketServer::Send(fd, "ok");
    });
    u8 newer = 0;
    ASSERT_EQ(Exchange(server.Port(), RequestHeader() + "SEARCH_KW x", &newer), 0) << LastMessage();
    EXPECT_EQ(newer, 1);
    EXPECT_EQ(ReadWhole(target_), "ok");
    // The version decides first: 399 with beta 9 is still older. At the same version a higher beta
    // is newer, and beta 0 is a finished release, which is newer than the program's own beta 2 but
    // not newer than another release.
    const struct {
        long version, beta;
        u32 ownBeta;
        bool newer;
    } cases[] = {{400, 0, 0, false}, {400, 0, 2, true},  {400, 3, 2, true},
                 {400, 1, 2, false}, {399, 9, 0, false}, {401, 0, 0, true}};
    for (const auto &c : cases) {
        gCurrentBeta = c.ownBeta;
        EXPECT_EQ(IsNewerVersion(c.version, c.beta), c.newer) << c.version << " " << c.beta;
    }
    gCurrentBeta = 0;
}

TEST_F(SocketProtocolTest, AnEmptyReplyLeavesNoFileAndTheSecondServerIsAsked) {
    LocalSocketServer silent([](int fd) {
        LocalSocketServer::Send(fd, kGreeting);
        LocalSocketServer::ReceiveRequest(fd);
        LocalSocketServer::Send(fd, LocalSocketServer::Header16(0));
    });
    // An empty reply gives -1, which tells it apart from the 1 of a failed exchange.
    EXPECT_EQ(Exchange(silent.Port(), RequestHeader() + "GET_TPLDB 1abc.pdb"), -1);
    EXPECT_FALSE(fs::exists(target_));

    LocalSocketServer second(Answer(kGreeting, "from the second\n"));
    Point(gSocketInfo, silent.Port());
    Point(gSocketInfo2, second.Port());
    std::snprintf(gPathAndFilename, kPathMax, "%s", target_.c_str());
    std::string request = RequestHeader() + "GET_TPLDB 1abc.pdb";
    request.resize(request.size() + 32, 0);
    u8 newer = 0;
    // The silent server's empty reply counts as a failure here, so the same request goes to the
    // second server, and the result is that server's 0.
    EXPECT_EQ(ConnectToMultiServer(&gSocketInfo, request.data(), 1, 0, &newer, kTransferStructure),
              0);
    EXPECT_EQ(ReadWhole(target_), "from the second\n");
    EXPECT_EQ(second.Connections(), 1);
    // With no second server a failure is not repeated.
    std::snprintf(gSocketInfo2.host, sizeof gSocketInfo2.host, "0.0.0.0");
    // The connection count must stay at 1. The empty reply that a single exchange reports as -1
    // comes back from this function as 1.
    EXPECT_EQ(ConnectToMultiServer(&gSocketInfo, request.data(), 1, 0, &newer, kTransferStructure),
              1);
    EXPECT_EQ(second.Connections(), 1);
}

TEST_F(SocketProtocolTest, UnreachableServersFailWithTheirMessage) {
    // A server is started only to obtain a port number. Once it is deleted nothing listens there,
    // so the connection attempt fails.
    LocalSocketServer *closed = new LocalSocketServer([](int) {});
    const int port = closed->Port();
    delete closed;
    EXPECT_EQ(Exchange(port, RequestHeader() + "SEARCH_KW x"), 1);
    EXPECT_EQ(LastMessage(), "Can't establish socket connection");
    // The top-level name "invalid" is reserved and never resolves, so the exchange ends at the
    // name lookup.
    std::snprintf(gSocketInfo.host, sizeof gSocketInfo.host, "no-such-host.invalid");
    std::string request = "x";
    u8 newer = 0;
    EXPECT_EQ(ConnectToServer(&gSocketInfo, request.data(), 1, 0, &newer, kTransferStructure), 1);
    EXPECT_EQ(LastMessage(), "Can't resolve host name.");
    // A server that greets and then says nothing more: the read times out.
    gTransferLimits[kTransferStructure].stallSeconds = 1;
    // The script holds the connection open for 3 seconds, longer than the stall limit of 1, so the
    // client gives up by its own time-out and not because the server closed.
    LocalSocketServer mute([](int fd) {
        LocalSocketServer::Send(fd, kGreeting);
        LocalSocketServer::ReceiveRequest(fd);
        std::this_thread::sleep_for(std::chrono::seconds(3));
    });
    EXPECT_EQ(Exchange(mute.Port(), RequestHeader() + "SEARCH_KW x"), 1);
}

TEST_F(SocketProtocolTest, TheAlignmentUploadSendsEveryLineFramed) {
    std::ofstream(dir_ / "AlignSelection.txt") << "abc\nde\nf";
    std::vector<std::string> frames;
    LocalSocketServer server([&frames](int fd) {
        LocalSocketServer::Send(fd, kGreeting);
        LocalSocketServer::ReceiveRequest(fd);
        for (;;) {
            // Each line comes as an 8-byte field with its length in decimal, followed by that many
            // bytes. A field that starts with 0 ends the upload, and a short one means that the
            // connection closed.
            const std::string field = LocalSocketServer::Receive(fd, 8);
            frames.push_back(field);
            if (field.size() < 8 || field[0] == '0') break;
            frames.push_back(
                LocalSocketServer::Receive(fd, static_cast<size_t>(std::atol(field.c_str()))));
        }
        LocalSocketServer::Send(fd, LocalSocketServer::Header16(4));
        Pause();
        LocalSocketServer::Send(fd, "done");
    });
    ASSERT_EQ(Exchange(server.Port(), RequestHeader() + "ALIGN AA x"), 0) << LastMessage();
    // Three lines give a length and a text each, and the closing field makes seven. The even
    // entries are lengths and the odd ones are texts.
    ASSERT_EQ(frames.size(), 7u);
    EXPECT_EQ(frames[0], "4       ");
    EXPECT_EQ(frames[1], "abc\n");
    EXPECT_EQ(frames[3], "de\n");
    EXPECT_EQ(frames[5], "f\n"); // the last line, without a line break in the file, is sent
    // The explicit length of 8 keeps the zero byte at the end, where a plain literal would stop
    // before it.
    EXPECT_EQ(frames[6], std::string("0      \0", 8));
    // This command stores its reply under its own fixed name and not in target_.
    EXPECT_EQ(ReadWhole((dir_ / "AlignSelectionResult.txt").string()), "done");
}

TEST_F(SocketProtocolTest, TheChecksumComesBackInTheRequest) {
    LocalSocketServer server([](int fd) {
        LocalSocketServer::Send(fd, kGreeting);
        LocalSocketServer::ReceiveRequest(fd);
        // For this command the number in the header is the checksum itself, not a length, and no
        // body follows.
        LocalSocketServer::Send(fd, LocalSocketServer::Header16(12345));
    });
    ASSERT_EQ(Exchange(server.Port(), "MAC  400    0 CHK_PDB 1abc"), 0);
    EXPECT_EQ(std::strtoul(request_.c_str(), nullptr, 10), 12345u);
    LocalSocketServer none([](int fd) {
        LocalSocketServer::Send(fd, kGreeting);
        LocalSocketServer::ReceiveRequest(fd);
    });
    // A server that ends without a header is no failure here: the call still returns 0, and the
    // buffer holds a fixed text in place of a number.
    ASSERT_EQ(Exchange(none.Port(), "MAC  400    0 CHK_PDB 1abc"), 0);
    EXPECT_EQ(request_, "NO_CHECKSUM ");
}

TEST_F(SocketProtocolTest, TheUpdateIsSavedAndTheProgramLeftAlone) {
    LocalSocketServer server([](int fd) {
        LocalSocketServer::Send(fd, kGreeting);
        Pause();
        LocalSocketServer::ReceiveRequest(fd);
        // The update exchange has one header more than the others: a notice length, here 0, comes
        // before the package length of 7.
        LocalSocketServer::Send(fd, LocalSocketServer::Header16(0)); // the second notice
        Pause();
        LocalSocketServer::Send(fd, LocalSocketServer::Header16(7));
        Pause();
        LocalSocketServer::Send(fd, "package");
    });
    Point(gSocketInfo, server.Port());
    ASSERT_EQ(DoUpdateProgram(), 0) << LastMessage();
    EXPECT_EQ(ReadWhole((dir_ / "newormex.gz").string()), "package");
    // Success also leaves a message, which sends the user to the package manager because the
    // download is only saved.
    EXPECT_NE(LastMessage().find("package manager"), std::string::npos);
}

TEST_F(SocketProtocolTest, GreetingAndLengthParsersTakeAnyBytes) {
    Greeting g;
    EXPECT_EQ(ParseGreeting(kGreeting.data(), kGreeting.size(), &g), kGreetingOk);
    EXPECT_EQ(g.version, 400);
    // A number beyond the range of a long is no number: the greeting is malformed.
    const std::string huge = "ORMEX_SERVER 1 2 400 99999999999999999999 6 7 8 9 10 11 0";
    EXPECT_EQ(ParseGreeting(huge.data(), huge.size(), &g), kGreetingMalformed);
    // Spaces and zero bytes may fill the 16-byte field after the digits. Negative, non-numeric and
    // oversized values all give -1, even sixteen nines, which a 64-bit long could hold.
    EXPECT_EQ(ParseReplyLength("12      \0\0\0\0\0\0\0\0", 16), 12);
    EXPECT_EQ(ParseReplyLength("-3              ", 16), -1);
    EXPECT_EQ(ParseReplyLength("abc             ", 16), -1);
    EXPECT_EQ(ParseReplyLength("99999999999999999", 16), -1);
    // The fixed seed gives the same byte sequences in every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int k = 0; k < 5000; ++k) {
        // Starting from a valid greeting and changing up to four bytes gets many inputs past the
        // first checks. The resize then cuts the text or pads it to between 0 and 79 bytes.
        std::string bytes = kGreeting;
        for (int e = 0; e < 4; ++e)
            bytes[rng() % bytes.size()] = static_cast<char>(rng() % 256);
        bytes.resize(rng() % 80, 'x');
        // The results are not compared. The loop shows only that the parsers return on such input,
        // and it is most telling under a memory checker.
        ParseGreeting(bytes.data(), bytes.size(), &g);
        ParseReplyLength(bytes.data(), std::min<size_t>(bytes.size(), 16));
    }
}

} // namespace
} // namespace ormex::testing
