// Loading PDB entries of about 1,000, 10,000 and 100,000 atoms (the larger ones made by
// tiling a real entry into many chains), with the whole-layer H-bond and clash searches
// on the result. Reports the heap the loaded layer holds and the process's peak memory.
// The cost must grow linearly: a ten times larger file within twelve times the time.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "model/clash.h"
#include "model/hbond.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/reset.h"
#include "platform/headless/headless.h"

namespace {

using namespace ormex;

std::string ReadGz(const std::string& path) {
    std::string text;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return text;
    char buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    gzclose(f);
    return text;
}

// The atom lines of lysozyme (1hel) repeated `copies` times, each copy moved by 70 A on a
// grid and given its own chain letter; returns the file path and the number of atoms.
std::pair<std::string, long> TiledEntry(int copies) {
    static std::map<int, std::pair<std::string, long>> cache;
    auto it = cache.find(copies);
    if (it != cache.end()) return it->second;
    const std::string source = ReadGz(std::string(ORMEX_FIXTURES) + "/pdb/1hel.pdb.gz");
    std::istringstream in(source);
    std::string line;
    std::vector<std::string> atoms;
    while (std::getline(in, line))
        if (line.compare(0, 4, "ATOM") == 0 || line.compare(0, 6, "HETATM") == 0) atoms.push_back(line);
    const std::string chains = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("ormex_bench_" + std::to_string(getpid()) + "_" + std::to_string(copies) + ".pdb"))
                                 .string();
    std::ofstream out(path);
    long serial = 0, count = 0;
    for (int c = 0; c < copies; ++c) {
        const double dx = 70.0 * (c % 5), dy = 70.0 * ((c / 5) % 5), dz = 70.0 * (c / 25);
        for (const std::string& a : atoms) {
            std::string l = a;
            l.resize(std::max<size_t>(l.size(), 66), ' ');
            double x = std::stod(l.substr(30, 8)) + dx, y = std::stod(l.substr(38, 8)) + dy,
                   z = std::stod(l.substr(46, 8)) + dz;
            char head[16], coords[32];
            std::snprintf(head, sizeof head, "%5ld", ++serial % 100000);
            std::snprintf(coords, sizeof coords, "%8.3f%8.3f%8.3f", x, y, z);
            l.replace(6, 5, head);
            l[21] = chains[static_cast<size_t>(c) % chains.size()];
            l.replace(30, 24, coords);
            out << l << "\n";
            ++count;
        }
        out << "TER\n";
    }
    out << "END\n";
    cache[copies] = {path, count};
    return cache[copies];
}

void Quiet() {
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
}

// A fresh program state with the tiled entry of `copies` copies loaded as layer 0; returns
// its atom count.
long LoadTiled(int copies) {
    const auto [path, atoms] = TiledEntry(copies);
    ResetAllGlobals();
    Quiet();
    LoadPdbLayers(path.c_str(), nullptr, 0);
    return atoms;
}

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_Load(benchmark::State& state) {
    const auto [path, atoms] = TiledEntry(static_cast<int>(state.range(0)));
    size_t heap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetAllGlobals();
        Quiet();
        const size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        benchmark::DoNotOptimize(LoadPdbLayers(path.c_str(), nullptr, 0));
        state.PauseTiming();
        heap = mallinfo2().uordblks - before;
        state.ResumeTiming();
    }
    state.SetComplexityN(atoms);
    state.counters["atoms"] = static_cast<double>(atoms);
    state.counters["groups"] = PDB[0].nbGroups;
    state.counters["layer_heap_bytes"] = static_cast<double>(heap);
    state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
    state.counters["atoms_per_s"] = benchmark::Counter(static_cast<double>(atoms), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Load)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_DetectHbond(benchmark::State& state) {
    const long atoms = LoadTiled(static_cast<int>(state.range(0)));
    u32 n = 0;
    for (auto _ : state) n = DetectHbond(0);
    state.SetComplexityN(atoms);
    state.counters["hbonds"] = n;
}
BENCHMARK(BM_DetectHbond)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_SelectClashes(benchmark::State& state) {
    const long atoms = LoadTiled(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(SelectClashes(0, 1, 1, 0));
    state.SetComplexityN(atoms);
    state.counters["records"] = PDB[0].nbHbonds;
}
BENCHMARK(BM_SelectClashes)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace
