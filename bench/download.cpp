// A 50 MB reply from a local server (tests/net/http_server.py) through the transfer layer:
// throughput, and the reply streamed to its file (the process's peak memory stays far below
// the reply's size).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#define ORMEX_BENCH_HTTP_SERVER // http_server.py under the python3 of the PATH
#include "../tests/net/http_server_process.h"
#include "net/http_transfer.h"
#include "settings/settings.h"

namespace {

using namespace ormex;

void BM_Download50MB(benchmark::State &state) {
    testing::LocalHttpServer server(ORMEX_FIXTURES);
    if (!server.Start("/nonexistent", "/dev/null")) {
        state.SkipWithError("the local server did not start");
        return;
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ormex_bench_dl_" + std::to_string(getpid())))
            .string();
    HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/big?mb=50";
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
