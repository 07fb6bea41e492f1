// Servers on the loopback address for the tests of the remote services: the web services'
// stand-in (http_server.py, plain or over TLS with a certificate made for the run) and a
// download server speaking the socket protocol, scripted per test.
#pragma once
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "http_server_process.h"

namespace ormex::testing {

namespace fs = std::filesystem;

inline std::string ReadWhole(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A self-signed certificate for 127.0.0.1 (or for another name) made with openssl.
inline bool MakeCertificate(const std::string &dir, const std::string &name, bool forLoopback) {
    const std::string san = forLoopback ? "subjectAltName=IP:127.0.0.1,DNS:localhost"
                                        : "subjectAltName=DNS:wrong.example";
    const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=" +
                            std::string(forLoopback ? "localhost" : "wrong.example") +
                            " -addext '" + san + "' -keyout '" + dir + "/" + name + ".key' -out '" +
                            dir + "/" + name + ".crt' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// A download server on the loopback address: each connection is handed to the test's
// script (which gets the connected socket) on a thread of its own; one connection at a time.
class LocalSocketServer {
  public:
    using Script = std::function<void(int fd)>;
    explicit LocalSocketServer(Script script) : script_(std::move(script)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
        listen(fd_, 4);
        thread_ = std::thread([this] {
            for (;;) {
                const int c = accept(fd_, nullptr, nullptr);
                if (c < 0) return;
                ++connections_;
                script_(c);
                close(c);
            }
        });
    }
    ~LocalSocketServer() {
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    int Port() const { return port_; }
    int Connections() const { return connections_; }

    // Helpers for scripts.
    static void Send(int fd, const std::string &bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t w = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (w <= 0) return;
            sent += static_cast<size_t>(w);
        }
    }
    static std::string Receive(int fd, size_t n) {
        std::string out;
        char buf[4096];
        while (out.size() < n) {
            const ssize_t r = recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
            if (r <= 0) break;
            out.append(buf, static_cast<size_t>(r));
        }
        return out;
    }
    // The 8-byte length field and the request it announces.
    static std::string ReceiveRequest(int fd) {
        const std::string field = Receive(fd, 8);
        return Receive(fd, static_cast<size_t>(std::atol(field.c_str())));
    }
    static std::string Header16(long n) {
        char h[17];
        std::snprintf(h, sizeof h, "%-16ld", n);
        return std::string(h, 16);
    }

  private:
    Script script_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::thread thread_;
};

} // namespace ormex::testing
