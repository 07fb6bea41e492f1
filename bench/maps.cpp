// Reading density maps: the 1jzv crystallographic map and the 1C3W electron-microscopy map of
// the shared examples (gzip-compressed, expanded first as the program does) and a 256^3 CCP4
// map. Reports the rate and the heap the read keeps or passes beyond the grid itself, which
// must stay a small constant (one file section for a map whose columns do not run along x).
// bench/maps_vs_gemmi.sh times gemmi reading the same files in the same series.
//
// The 256^3 map: ORMEX_BENCH_BIG_MAP names one; otherwise one is written in the temporary
// folder (mode 2, little-endian, columns along x, a smooth function of the indices).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/reset.h"
#include "maps/map_readers.h"
#include "maps/maps.h"
#include "platform/headless/headless.h"

namespace {

using namespace ormex;
namespace fs = std::filesystem;

void Quiet() {
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
}

fs::path TempDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("ormex_bench_maps_" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// A 256^3 mode-2 map following the CCP4 layout: 1024-byte header, then the values.
std::string BigMap() {
    if (const char *given = std::getenv("ORMEX_BENCH_BIG_MAP")) return given;
    const fs::path path = TempDir() / "big256.ccp4";
    if (fs::exists(path)) return path.string();
    constexpr int n = 256;
    std::vector<unsigned char> h(1024, 0);
    auto put32 = [&](int word, int32_t v) { std::memcpy(&h[4 * (word - 1)], &v, 4); };
    auto putf = [&](int word, float v) { std::memcpy(&h[4 * (word - 1)], &v, 4); };
    for (int w : {1, 2, 3, 8, 9, 10})
        put32(w, n);
    put32(4, 2);
    for (int w : {11, 12, 13})
        putf(w, 200.0f);
    for (int w : {14, 15, 16})
        putf(w, 90.0f);
    put32(17, 1);
    put32(18, 2);
    put32(19, 3);
    put32(23, 1);
    std::memcpy(&h[208], "MAP ", 4);
    h[212] = 0x44;
    h[213] = 0x44;
    putf(55, 1.0f);
    std::FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(h.data(), 1, h.size(), f);
    std::vector<float> row(n);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x)
                row[x] = std::sin(0.1f * x) * std::cos(0.07f * y) + 0.01f * z;
            std::fwrite(row.data(), sizeof(float), n, f);
        }
    std::fclose(f);
    return path.string();
}

// Heap in use, the blocks malloc maps of their own (a large grid) included.
size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

std::string MapPath(int which) {
    const std::string shared = std::string(ORMEX_SHARED_DATA) + "/examples/maps/";
    switch (which) {
    case 0:
        return shared + "1jzv.ccp4.gz";
    case 1:
        return shared + "1C3W_10.mrc.gz";
    default:
        return BigMap();
    }
}

void BM_ReadCCP4(benchmark::State &state) {
    const std::string path = MapPath(static_cast<int>(state.range(0)));
    if (!fs::exists(path)) {
        state.SkipWithError("map not found (shared data absent)");
        return;
    }
    u64 points = 0;
    long long beyondGrid = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetAllGlobals();
        Quiet();
        SetFolderPath(kFolderTemp, TempDir().c_str());
        gTempParID = kFolderTemp;
        malloc_trim(0);
        const size_t before = HeapInUse();
        curEmap = 0;
        state.ResumeTiming();
        if (LoadCCP4Map(path.c_str()) != 0) {
            state.SkipWithError("the map was not read");
            return;
        }
        state.PauseTiming();
        points = MapPointCount(EMap[0]);
        beyondGrid = static_cast<long long>(HeapInUse()) - static_cast<long long>(before) -
                     static_cast<long long>(points * sizeof(f32));
        ResetAllGlobals();
        state.ResumeTiming();
    }
    state.counters["points"] = static_cast<double>(points);
    state.counters["heap_beyond_grid_bytes"] = static_cast<double>(beyondGrid);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * points * sizeof(f32)));
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_rss_kb"] = static_cast<double>(u.ru_maxrss);
}
BENCHMARK(BM_ReadCCP4)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
