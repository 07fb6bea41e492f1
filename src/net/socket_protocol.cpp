// The download server's socket protocol, client side.
#include "net/socket_protocol.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>
#include <zlib.h>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/progress.h"
#include "core/text_numbers.h"
#include "core/ui_services.h"
#include "core/write_failures.h"
#include "net/transfer_guard.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"

namespace ormex {

namespace {

constexpr size_t kChunk = 2048;
constexpr long kMaxNotice = 2048;
// Whether the last exchange ended by the user's cancel (the second server is then not asked).
bool gLastCancelled = false;

using Clock = std::chrono::steady_clock;

// Waits until fd is ready for events, in slices of the guard: between two slices, and after
// an interruption by a signal, the guard looks at its deadlines, Esc and the quit signal.
// False when the guard stopped the transfer, poll failed, or until passed.
bool WaitReady(int fd, short events, TransferGuard &guard, u64 moved,
               Clock::time_point until = Clock::time_point::max()) {
    for (;;) {
        if (guard.Check(moved) != kTransferGoOn || Clock::now() >= until) return false;
        pollfd p{fd, events, 0};
        const int r = poll(&p, 1, guard.SliceMs());
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
    }
}

// A connected socket, closed when it goes; every wait runs under the transfer's guard.
class Connection {
  public:
    Connection(int fd, TransferGuard &guard) : fd_(fd), guard_(guard) {}
    ~Connection() {
        if (fd_ >= 0) close(fd_);
    }
    int fd() const { return fd_; }

    // Waits until the socket can be read (or written); false when the guard stopped it.
    bool Wait(short events) { return WaitReady(fd_, events, guard_, moved_); }
    // One read of at most n bytes: the count, 0 when the peer closed, -1 on error or stop.
    long ReadSome(char *buf, size_t n) {
        for (;;) {
            if (!Wait(POLLIN)) return -1;
            const ssize_t r = recv(fd_, buf, n, MSG_DONTWAIT);
            if (r < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (r > 0) moved_ += static_cast<u64>(r);
            return r;
        }
    }
    // Exactly n bytes, unless the peer closes first: the count read, -1 on error or stop.
    long ReadExactly(char *buf, size_t n) {
        size_t got = 0;
        while (got < n) {
            const long r = ReadSome(buf + got, n - got);
            if (r < 0) return -1;
            if (r == 0) break;
            got += static_cast<size_t>(r);
        }
        return static_cast<long>(got);
    }
    bool SendAll(const void *data, size_t n) {
        const char *p = static_cast<const char *>(data);
        while (n > 0) {
            if (!Wait(POLLOUT)) return false;
            const ssize_t w = send(fd_, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (w < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (w <= 0) return false;
            moved_ += static_cast<u64>(w);
            p += w;
            n -= static_cast<size_t>(w);
        }
        return true;
    }

  private:
    int fd_;
    TransferGuard &guard_;
    u64 moved_ = 0; // bytes sent and received
};

HostResolver gHostResolver = &getaddrinfo;

// One host name lookup, shared by the caller and the helper thread that runs it: whichever
// of the two is the last to hold it frees it, and an abandoned lookup frees its answer.
struct HostLookup {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool abandoned = false;
    int rc = EAI_FAIL;
    addrinfo *found = nullptr;
    std::string host, port;
    addrinfo hints{};
};

void RunHostLookup(const std::shared_ptr<HostLookup> &l, HostResolver resolve) {
    addrinfo *found = nullptr;
    const int rc = resolve(l->host.c_str(), l->port.c_str(), &l->hints, &found);
    const std::lock_guard<std::mutex> lock(l->mutex);
    if (l->abandoned) {
        if (rc == 0 && found) freeaddrinfo(found);
    } else {
        l->rc = rc;
        l->found = rc == 0 ? found : nullptr;
    }
    l->done = true;
    l->ended.notify_all();
}

// The IPv4 addresses of host:port, looked up on a helper thread while the guard is asked at
// every slice: the system's resolver cannot be interrupted, so a stop (Esc, a quit signal,
// a time-out) leaves the lookup to end on its own and forgets its answer. nullptr when the
// name is unknown or the guard stopped the wait.
addrinfo *ResolveHost(const char *host, const std::string &port, TransferGuard &guard) {
    auto l = std::make_shared<HostLookup>();
    l->host = host;
    l->port = port;
    l->hints.ai_family = AF_INET;
    l->hints.ai_socktype = SOCK_STREAM;
    try {
        std::thread(RunHostLookup, l, gHostResolver).detach();
    } catch (const std::system_error &) {
        RunHostLookup(l, gHostResolver); // no thread to be had: the lookup runs here
    }
    std::unique_lock<std::mutex> lock(l->mutex);
    while (!l->ended.wait_for(lock, std::chrono::milliseconds(guard.SliceMs()),
                              [&] { return l->done; })) {
        lock.unlock();
        const TransferStop stop = guard.Check(0);
        lock.lock();
        if (stop != kTransferGoOn && !l->done) {
            l->abandoned = true;
            return nullptr;
        }
    }
    return l->found;
}

} // namespace

void SetHostResolver(HostResolver resolve) {
    gHostResolver = resolve ? resolve : &getaddrinfo;
}

namespace {

// A TCP connection to host:port (the port's low 16 bits), or -1 after its message (none
// when the guard stopped it: a cancel, a quit signal, or a bound that says itself).
int Connect(const SocketInfo &server, TransferGuard &guard) {
    char host[sizeof server.host + 1] = {};
    std::memcpy(host, server.host, sizeof server.host);
    addrinfo *found = ResolveHost(host, std::to_string(server.port & 0xFFFF), guard);
    if (!found) {
        if (guard.Stopped() == kTransferGoOn) ShowMessage("Can't resolve host name.", 0);
        return -1;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        freeaddrinfo(found);
        ShowMessage("Can't open socket connection", 0);
        return -1;
    }
    // A connect that waits at most gHttpConnectSeconds, under the guard. The socket stays
    // non-blocking: every read and write waits for it first.
    const int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int rc = connect(fd, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    if (rc != 0 && errno == EINPROGRESS) {
        const Clock::time_point until =
            Clock::now() + std::chrono::seconds(std::max<u32>(gHttpConnectSeconds, 1));
        int err = ETIMEDOUT;
        if (WaitReady(fd, POLLOUT, guard, 0, until)) {
            socklen_t len = sizeof err;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        }
        rc = err == 0 ? 0 : -1;
    }
    if (rc != 0) {
        close(fd);
        if (guard.Stopped() == kTransferGoOn) ShowMessage("Can't establish socket connection", 0);
        return -1;
    }
    return fd;
}

constexpr const char *kProtocolError = "Server Protocol Error !";

// The end of an exchange that failed: nothing said after a cancel (the second server is then
// not asked), the guard's message after a stop by a bound, else message.
i32 Failed(const TransferGuard &guard, const char *message) {
    if (guard.Stopped() == kTransferCancelled) {
        gLastCancelled = true;
        return 1;
    }
    const std::string why = guard.Message();
    ShowMessage(why.empty() ? message : why.c_str(), 0);
    return 1;
}

// The alignment lines of temp "AlignSelection.txt", framed, then the end field.
bool SendAlignment(Connection &c) {
    char path[kPathMax];
    SetFilePathInLocal(path, gTempParID, "AlignSelection.txt");
    std::FILE *f = path[0] ? OpenRegularFile(path) : nullptr;
    if (f) {
        char line[kLineMax];
        // Every line is sent, the last one too when it has no line break.
        while (myfgets(f, line) == 0) {
            std::string framed = line;
            framed += '\n';
            char field[16];
            std::snprintf(field, sizeof field, "%-8d", static_cast<int>(framed.size()));
            if (!c.SendAll(field, 8) || !c.SendAll(framed.data(), framed.size())) {
                std::fclose(f);
                return false;
            }
            Delay(60);
        }
        std::fclose(f);
    }
    static const char kEnd[8] = {'0', ' ', ' ', ' ', ' ', ' ', ' ', 0};
    if (!c.SendAll(kEnd, 8)) return false;
    SetFilePathInLocal(gPathAndFilename, gTempParID, "AlignSelectionResult.txt");
    return true;
}

} // namespace

std::string RequestHeader() {
    char header[32];
    std::snprintf(header, sizeof header, "MAC %4ld %4ld ", static_cast<long>(gCurrentVersion),
                  static_cast<long>(gCurrentBeta));
    return header;
}

bool ServerDefined(const SocketInfo &server) {
    return std::strncmp(server.host, "0.0.0.0", sizeof server.host) != 0 && server.host[0] &&
           server.port != 0;
}

GreetingResult ParseGreeting(const char *bytes, size_t count, Greeting *out) {
    char text[65] = {};
    std::memcpy(text, bytes, std::min<size_t>(count, 64));
    if (std::strncmp(text, "ORMEX_SERVER", 12) != 0) return kGreetingWrongServer;
    char word[65];
    long f[11];
    int used = 0;
    // The eleven numbers after the server's word; one beyond the range of a long is malformed.
    if (std::sscanf(text, "%64s%n", word, &used) != 1 ||
        ScanIntegers(text + used, nullptr, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7],
                     &f[8], &f[9], &f[10]) < 11)
        return kGreetingMalformed;
    if (f[10] < 0 || f[10] > kMaxNotice) return kGreetingMalformed;
    if (out) *out = Greeting{f[2], f[3], f[10]};
    return kGreetingOk;
}

bool IsNewerVersion(long serverVersion, long serverBeta) {
    const long version = static_cast<long>(gCurrentVersion), beta = static_cast<long>(gCurrentBeta);
    if (serverVersion > version) return true;
    return serverVersion == version && (serverBeta > beta || (serverBeta == 0 && beta != 0));
}

long ParseReplyLength(const char *bytes, size_t count) {
    size_t i = 0;
    while (i < count && (bytes[i] == ' ' || bytes[i] == '\t'))
        ++i;
    if (i == count || bytes[i] < '0' || bytes[i] > '9') return -1;
    long value = 0;
    for (; i < count && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
        if (value > (1L << 40)) return -1;
        value = value * 10 + (bytes[i] - '0');
    }
    for (; i < count; ++i)
        if (bytes[i] != ' ' && bytes[i] != 0 && bytes[i] != '\n' && bytes[i] != '\r') return -1;
    return value;
}

i32 ConnectToServer(SocketInfo *server, char *request, u8, u8 expectNotice, u8 *newVersion,
                    TransferKind kind) {
    gLastCancelled = false;
    if (newVersion) *newVersion = 0;
    if (!server || !request) return 1;
    TransferGuard guard(kind);
    const bool nested = ProgressBar.window != nullptr;
    struct CloseAtEnd {
        bool nested;
        ~CloseAtEnd() {
            if (!nested) CloseProgressWindow();
        }
    } closeAtEnd{nested};
    if (DoProgressDlog(0, 1.0, 0.0) == 1) guard.Stop(kTransferCancelled);
    if (guard.Check(0) != kTransferGoOn) return Failed(guard, "");

    const int fd = Connect(*server, guard);
    if (fd < 0) return guard.Stopped() != kTransferGoOn ? Failed(guard, "") : 1;
    server->socket = fd;
    Connection c(fd, guard);
    struct ForgetDescriptor {
        SocketInfo *s;
        ~ForgetDescriptor() { s->socket = 0; }
    } forget{server};

    char buffer[kChunk + 32];
    const long greeted = c.ReadSome(buffer, 64);
    if (greeted <= 0) return Failed(guard, "Can't confirm socket connection");
    Greeting g;
    const GreetingResult gr = ParseGreeting(buffer, static_cast<size_t>(greeted), &g);
    if (gr == kGreetingWrongServer) return Failed(guard, "Wrong server version.");
    if (gr != kGreetingOk) return Failed(guard, kProtocolError);
    if (g.noticeLength > 0 && c.ReadExactly(buffer, static_cast<size_t>(g.noticeLength)) < 1)
        return Failed(guard, kProtocolError);
    if (!expectNotice && newVersion && IsNewerVersion(g.version, g.beta)) *newVersion = 1;

    const size_t length = std::strlen(request);
    char field[24];
    std::snprintf(field, sizeof field, "%-8ld", static_cast<long>(length));
    if (!c.SendAll(field, 8) || !c.SendAll(request, length))
        return Failed(guard, "LOST connection");
    if (std::strstr(request, "ALIGN AA") && !SendAlignment(c))
        return Failed(guard, "LOST connection");
    if (expectNotice) {
        const long got = c.ReadExactly(buffer, 16);
        const long m = got == 16 ? ParseReplyLength(buffer, 16) : -1;
        if (m < 0 || m > kMaxNotice) return Failed(guard, kProtocolError);
        if (m > 0 && c.ReadExactly(buffer, static_cast<size_t>(m)) != m)
            return Failed(guard, kProtocolError);
    }

    const long headerBytes = c.ReadExactly(buffer, 16);
    if (guard.Stopped() != kTransferGoOn) return Failed(guard, "");
    const bool checksum = std::strstr(request, "CHK_PDB ") != nullptr;
    if (checksum) {
        if (headerBytes <= 0) {
            std::strcpy(request, "NO_CHECKSUM ");
        } else {
            std::memcpy(request, buffer, static_cast<size_t>(headerBytes));
            request[headerBytes] = ' ';
            request[headerBytes + 1] = 0;
        }
        return 0;
    }
    if (headerBytes < 0) return Failed(guard, "LOST connection");
    if (headerBytes == 0) return -1; // closed right after the request: no reply
    if (headerBytes < 16) return -1;
    const long announced = ParseReplyLength(buffer, 16);
    if (announced < 0) return Failed(guard, kProtocolError);
    // A reply announced larger than the kind allows is refused before anything is written.
    if (guard.OverCap(static_cast<u64>(announced))) return Failed(guard, "");

    // The reply goes to a temporary file that takes the target's place only when complete;
    // on every failure the temporary file is removed. A reply that cannot be stored counts
    // as a refused save does (a run without a screen ends with a failure status).
    // The reply's file is named by the program (its download or temp folder and a name it
    // built): it is written only where the program may replace it (AtomicFile::OpenOwn).
    AtomicFile file;
    const std::string target = gPathAndFilename;
    std::string why;
    if (!file.OpenOwn(target, &why)) {
        ReportFailedWrite(FileNote("Cannot create temp. file for", target, why).c_str());
        return 1;
    }
    u64 received = 0;
    LongJob job(0); // the byte count in the window the exchange opened
    for (;;) {
        const long r = c.ReadSome(buffer, kChunk);
        if (r < 0) return Failed(guard, "LOST connection");
        if (r == 0) break;
        // A header of 0 announces no length: the kind's largest size bounds the reply.
        if (guard.OverCap(received + static_cast<u64>(r))) return Failed(guard, "");
        if (!WriteAllToFd(file.Fd(), buffer, static_cast<size_t>(r))) {
            ReportFailedWrite(FileNote("Cannot create temp. file for", target, errno).c_str());
            return 1;
        }
        received += static_cast<u64>(r);
        if (job.Cancelled(announced > 0 ? static_cast<f64>(announced) : 0.0,
                          static_cast<f64>(received))) {
            guard.Stop(kTransferCancelled);
            return Failed(guard, "");
        }
    }
    if (received == 0) return -1;
    if (announced > 0 && received != static_cast<u64>(announced)) {
        ShowMessage("LOST connection", 0);
        return 1;
    }
    if (!file.Commit()) {
        ReportFailedWrite(FileNote("Cannot create temp. file for", target, errno).c_str());
        return 1;
    }
    // The reply is opened by its path next: it is reached in the folder it was stored in.
    file.KeepStoredNameBound();
    return 0;
}

i16 ConnectToMultiServer(SocketInfo *server, char *request, u8 rawBytes, u8 expectNotice,
                         u8 *newVersion, TransferKind kind) {
    const i32 first = ConnectToServer(server, request, rawBytes, expectNotice, newVersion, kind);
    if (first == 0) return 0;
    if (gLastCancelled || !ServerDefined(gSocketInfo2)) return 1;
    return static_cast<i16>(
        ConnectToServer(&gSocketInfo2, request, rawBytes, expectNotice, newVersion, kind));
}

u32 CheckCachedPDB(const char *prefix, const char *id) {
    char request[96];
    std::snprintf(request, sizeof request, "%sCHK_PDB %s", prefix ? prefix : "", id ? id : "");
    const u32 local = CheckSumPDB(gPathAndFilename);
    if (local == static_cast<u32>(adler32(0L, Z_NULL, 0))) return 0;
    u8 newer = 0;
    if (ConnectToMultiServer(&gSocketInfo, request, 1, 0, &newer, kTransferStructure) != 0)
        return 0;
    unsigned long remote = 0;
    if (!ScanInteger(request, &remote)) return 0;
    return remote == local ? 1 : 0;
}

i32 DoUpdateProgram() {
    char path[kPathMax];
    SetFilePathInLocal(path, gDownloadParID, "newormex.gz");
    if (!path[0]) return 1;
    std::snprintf(gPathAndFilename, kPathMax, "%s", path);
    std::string request = RequestHeader() + "UPDATE ormex";
    std::vector<char> buffer(request.begin(), request.end());
    buffer.resize(request.size() + 32, 0);
    u8 newer = 0;
    if (ConnectToMultiServer(&gSocketInfo, buffer.data(), 1, 1, &newer, kTransferProgram) != 0)
        return 1;
    const std::string text = "The newer version of Ormex was saved as " + std::string(path) +
                             ". Install it with your system's package manager; this program is "
                             "left as it is.";
    ShowMessage(text.c_str(), 0);
    return 0;
}

} // namespace ormex
