// Servers that misbehave, for the tests of the transfer bounds: scripts for
// LocalSocketServer (a thread with a listening socket on 127.0.0.1) that answer a request of
// the download server's protocol or of HTTP, then send endless data, trickle, or send
// steadily for ever, until the client goes.
#pragma once
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "local_servers.h"

namespace ormex::testing {

// What a misbehaving server sends after its header.
enum class Misbehaviour {
    kEndless,     // data as fast as the client takes it, for ever
    kAnnounceBig, // a header that announces 5 MB, then endless data
    kTrickle,     // one byte every 200 ms: far less than a kilobyte per second
    kSteady,      // 4 KB every 100 ms for ever: never stalls, never ends
};

// Whether the client closed its end (or the connection broke).
inline bool PeerGone(int fd) {
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLERR | POLLHUP | POLLRDHUP)) return true;
    char c;
    return recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// Sends bytes whole; false when the client is gone.
inline bool SendOrGone(int fd, const std::string &bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t w = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (w <= 0) return false;
        sent += static_cast<size_t>(w);
    }
    return true;
}

// Sleeps for ms unless the client goes first; false when it went.
inline bool PauseWhilePresent(int fd, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (PeerGone(fd)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The body of a misbehaviour, until the client goes.
inline void SendBody(int fd, Misbehaviour how) {
    switch (how) {
    case Misbehaviour::kEndless:
    case Misbehaviour::kAnnounceBig: {
        const std::string block(64 * 1024, 'A');
        while (SendOrGone(fd, block)) {
        }
        return;
    }
    case Misbehaviour::kTrickle:
        while (SendOrGone(fd, "A") && PauseWhilePresent(fd, 200)) {
        }
        return;
    case Misbehaviour::kSteady: {
        const std::string block(4096, 'A');
        while (SendOrGone(fd, block) && PauseWhilePresent(fd, 100)) {
        }
        return;
    }
    }
}

// What a server saw: the requests it was sent (the first line of each HTTP request, or the
// download-server request), guarded for the test's thread.
class SeenRequests {
  public:
    void Add(const std::string &r) {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ += r + "\n";
        ++count_;
    }
    std::string Text() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }
    int Count() const { return count_; }

  private:
    mutable std::mutex mutex_;
    std::string text_;
    std::atomic<int> count_{0};
};

// A download server that greets, reads the request and misbehaves (a header of 0, which
// announces no length, or of 5 MB for kAnnounceBig).
inline LocalSocketServer::Script MisbehavingDownloadServer(Misbehaviour how,
                                                           std::shared_ptr<SeenRequests> seen) {
    return [how, seen](int fd) {
        LocalSocketServer::Send(fd, "ORMEX_SERVER 1 2 400 0 6 7 8 9 10 11 0");
        seen->Add(LocalSocketServer::ReceiveRequest(fd));
        LocalSocketServer::Send(
            fd, LocalSocketServer::Header16(how == Misbehaviour::kAnnounceBig ? 5L << 20 : 0));
        SendBody(fd, how);
    };
}

// Reads an HTTP request (its head and the body its Content-Length announces); its first line.
inline std::string ReceiveHttpRequest(int fd) {
    std::string head;
    char c;
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 &&
           recv(fd, &c, 1, 0) == 1)
        head += c;
    const size_t at = head.find("Content-Length: ");
    if (at != std::string::npos) LocalSocketServer::Receive(fd, std::stoul(head.substr(at + 16)));
    return head.substr(0, head.find("\r\n"));
}

// An HTTP server that reads a request, answers 200 without a length (kAnnounceBig: with a
// length of 5 MB) and misbehaves.
inline LocalSocketServer::Script MisbehavingHttpServer(Misbehaviour how,
                                                       std::shared_ptr<SeenRequests> seen) {
    return [how, seen](int fd) {
        seen->Add(ReceiveHttpRequest(fd));
        std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n";
        if (how == Misbehaviour::kAnnounceBig)
            reply += "Content-Length: " + std::to_string(5 << 20) + "\r\n";
        SendOrGone(fd, reply + "\r\n");
        SendBody(fd, how);
    };
}

} // namespace ormex::testing
