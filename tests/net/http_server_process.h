// The local stand-in of the web services (http_server.py) in a child process, for the
// tests and the benchmarks.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// The interpreter the server runs under: the test build's own (test_python.h), found once
// while configuring; "python3" of the PATH elsewhere (the benchmarks).
#ifdef ORMEX_BENCH_HTTP_SERVER
#define ORMEX_HTTP_SERVER_PYTHON "python3"
#else
#include "../test_python.h"
#define ORMEX_HTTP_SERVER_PYTHON ORMEX_TEST_PYTHON
#endif

namespace ormex::testing {

// http_server.py in a child process; the port it listens on.
class LocalHttpServer {
  public:
    // fixtures: the tests' fixtures folder (tests/fixtures); the script is beside it.
    explicit LocalHttpServer(const std::string &fixtures = ORMEX_FIXTURES,
                             const std::string &python = ORMEX_HTTP_SERVER_PYTHON)
        : script_(fixtures + "/../net/http_server.py"), python_(python) {}
    // Starts the server on the replies folder, over TLS with cert and key when given.
    bool Start(const std::string &replies, const std::string &log, const std::string &cert = "",
               const std::string &key = "") {
        int out[2];
        if (pipe(out) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            if (cert.empty())
                execlp(python_.c_str(), "python3", script_.c_str(), replies.c_str(), log.c_str(),
                       static_cast<char *>(nullptr));
            else
                execlp(python_.c_str(), "python3", script_.c_str(), replies.c_str(), log.c_str(),
                       cert.c_str(), key.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        close(out[1]);
        char line[32] = {};
        size_t n = 0;
        while (n < sizeof line - 1 && read(out[0], line + n, 1) == 1 && line[n] != '\n')
            ++n;
        close(out[0]);
        port_ = std::atoi(line);
        return port_ > 0;
    }
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    ~LocalHttpServer() { Stop(); }
    int Port() const { return port_; }

  private:
    std::string script_, python_;
    pid_t pid_ = -1;
    int port_ = 0;
};

} // namespace ormex::testing
