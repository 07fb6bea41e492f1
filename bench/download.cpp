// A 50 MB reply from a local server (tests/net/http_server.py) through the transfer layer:
// throughput, and the reply streamed to its file (the process's peak memory stays far below
// the reply's size).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "net/http_transfer.h"
#include "settings/settings.h"

namespace {

using namespace ormex;

struct Server {
    pid_t pid = -1;
    int port = 0;
    Server() {
        int out[2];
        if (pipe(out) != 0) return;
        const std::string script = std::string(ORMEX_FIXTURES) + "/../net/http_server.py";
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            execlp("python3", "python3", script.c_str(), "/nonexistent", "/dev/null",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        close(out[1]);
        char line[32] = {};
        size_t n = 0;
        while (n < sizeof line - 1 && read(out[0], line + n, 1) == 1 && line[n] != '\n')
            ++n;
        close(out[0]);
        port = std::atoi(line);
    }
    ~Server() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

void BM_Download50MB(benchmark::State &state) {
    Server server;
    if (server.port <= 0) {
        state.SkipWithError("the local server did not start");
        return;
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ormex_bench_dl_" + std::to_string(getpid())))
            .string();
    HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(server.port) + "/big?mb=50";
    long long bytes = 0;
    for (auto _ : state) {
        if (HttpToFile(request, path).result != kHttpDone) {
            state.SkipWithError("the download failed");
            break;
        }
        bytes += 50LL << 20;
    }
    std::filesystem::remove(path);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.SetBytesProcessed(bytes);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_Download50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
