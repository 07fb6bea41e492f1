// Loading PDB entries: a real ten-chain entry (1ojx, 21,474 atoms) tiled 1, 5, 10 and 20
// times; lysozyme tiled to about 1,000, 10,000 and 100,000 atoms with the whole-layer H-bond
// and clash searches on the result and the secondary-structure assignment; hetero groups
// joined by CONECT records; saving the loaded entry; a cytochrome c with its hydrogens
// (d1m60a_, 847 of them) tiled 5, 25 and 100 times, the largest with 84,700 hydrogens (more
// than a 16-bit count), every one kept. The counter "growth" is the exponent of the time from
// the size before. Reports the heap the loaded layer holds
// and the process's peak memory. The cost must grow linearly: a ten times larger file within
// twelve times the time.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "align/secondary_structure.h"
#include "bench_layers.h"
#include "core/reset.h"
#include "model/clash.h"
#include "model/hbond.h"
#include "model/pdb_in.h"
#include "model/pdbwrite_output.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "tiled_entry.h"

namespace {

using namespace ormex;

void Quiet() {
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
}

// A fresh program state with the tiled entry of `copies` copies loaded as layer 0; returns
// its atom count.
long LoadTiled(int copies) {
    const auto [path, atoms] = bench::TiledEntry(copies, bench::TiledLines::AtomAndHetatm, "bench");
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

void BM_Load(benchmark::State &state) {
    const auto [path, atoms] = bench::TiledEntry(static_cast<int>(state.range(0)),
                                                 bench::TiledLines::AtomAndHetatm, "bench", "1ojx");
    size_t heap = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetAllGlobals();
        Quiet();
        const size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        seconds = bench::Seconds(
            [&] { benchmark::DoNotOptimize(LoadPdbLayers(path.c_str(), nullptr, 0)); });
        state.PauseTiming();
        heap = mallinfo2().uordblks - before;
        state.ResumeTiming();
    }
    state.SetComplexityN(atoms);
    state.counters["atoms"] = static_cast<double>(atoms);
    state.counters["groups"] = PDB[0].nbGroups;
    state.counters["layer_heap_bytes"] = static_cast<double>(heap);
    state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
    state.counters["atoms_per_s"] = benchmark::Counter(
        static_cast<double>(atoms), benchmark::Counter::kIsIterationInvariantRate);
    bench::GrowthCounter(state, "load", static_cast<double>(atoms), seconds);
}
BENCHMARK(BM_Load)
    ->Arg(1)
    ->Arg(5)
    ->Arg(10)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Loading an entry with hydrogens tiled past 65,535 hydrogens; the counter "hydrogens" is what
// the layer holds (every hydrogen of the file).
void BM_LoadHydrogens(benchmark::State &state) {
    const auto [path, atoms] =
        bench::TiledEntry(static_cast<int>(state.range(0)), bench::TiledLines::AtomAndHetatm,
                          "bench", "../modelbuild/d1m60a_");
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetAllGlobals();
        Quiet();
        state.ResumeTiming();
        seconds = bench::Seconds(
            [&] { benchmark::DoNotOptimize(LoadPdbLayers(path.c_str(), nullptr, 0)); });
    }
    state.counters["atoms"] = static_cast<double>(atoms);
    state.counters["hydrogens"] = PDB[0].nbHydrogens;
    bench::GrowthCounter(state, "loadH", static_cast<double>(atoms), seconds);
}
BENCHMARK(BM_LoadHydrogens)->Arg(5)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond);

// Saving the loaded tiled entry as a PDB file.
void BM_Save(benchmark::State &state) {
    const auto [path, atoms] = bench::TiledEntry(static_cast<int>(state.range(0)),
                                                 bench::TiledLines::AtomAndHetatm, "bench", "1ojx");
    ResetAllGlobals();
    Quiet();
    LoadPdbLayers(path.c_str(), nullptr, 0);
    const std::string out = path + ".saved.pdb";
    for (auto _ : state) {
        // The writer appends: each save starts from no file.
        state.PauseTiming();
        std::remove(out.c_str());
        state.ResumeTiming();
        benchmark::DoNotOptimize(pdb_Output(0, out.c_str(), 1, 0, 0, 0));
    }
    std::remove(out.c_str());
    state.SetComplexityN(atoms);
    state.counters["atoms"] = static_cast<double>(atoms);
}
BENCHMARK(BM_Save)
    ->Arg(1)
    ->Arg(5)
    ->Arg(10)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A file of `n` single-atom zinc ions, each named by a CONECT record to the ion before it
// (3.0 A away: within the widest CONECT cutoff).
std::string ConectFile(int n) {
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("ormex_bench_conect_" + std::to_string(getpid()) + "_" + std::to_string(n) + ".pdb"))
            .string();
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (!f) return path;
    for (int i = 0; i < n; ++i)
        std::fprintf(f, "HETATM%5d ZN    ZN A%4d    %8.3f%8.3f%8.3f  1.00 20.00          ZN\n",
                     i + 1, i % 10000, 3.0 * (i % 100), 3.0 * ((i / 100) % 100), 3.0 * (i / 10000));
    for (int i = 1; i < n; ++i)
        if (i % 100) std::fprintf(f, "CONECT%5d%5d\n", i + 1, i);
    std::fprintf(f, "END\n");
    std::fclose(f);
    return path;
}

void BM_LoadConect(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = ConectFile(n);
    for (auto _ : state) {
        state.PauseTiming();
        ResetAllGlobals();
        Quiet();
        state.ResumeTiming();
        benchmark::DoNotOptimize(LoadPdbLayers(path.c_str(), nullptr, 0));
    }
    std::remove(path.c_str());
    state.SetComplexityN(n);
    state.counters["groups"] = PDB[0].nbGroups;
}
BENCHMARK(BM_LoadConect)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_DetectHbond(benchmark::State &state) {
    const long atoms = LoadTiled(static_cast<int>(state.range(0)));
    u32 n = 0;
    for (auto _ : state)
        n = DetectHbond(0);
    state.SetComplexityN(atoms);
    state.counters["hbonds"] = n;
}
BENCHMARK(BM_DetectHbond)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_SelectClashes(benchmark::State &state) {
    const long atoms = LoadTiled(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(SelectClashes(0, 1, 1, 0));
    state.SetComplexityN(atoms);
    state.counters["records"] = PDB[0].nbHbonds;
}
BENCHMARK(BM_SelectClashes)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Secondary structure, assigned on every load: its ladder search goes through a grid of the
// N atoms, so it must stay linear too.
void BM_DetectSS(benchmark::State &state) {
    const long atoms = LoadTiled(static_cast<int>(state.range(0)));
    for (auto _ : state)
        DetectSS(0);
    u32 helix = 0, strand = 0;
    for (u32 g = 0; g < PDB[0].nbGroups; ++g) {
        helix += (PDB[0].groups[g]->flags & kGroupHelix) != 0;
        strand += (PDB[0].groups[g]->flags & kGroupStrand) != 0;
    }
    state.SetComplexityN(atoms);
    state.counters["groups"] = PDB[0].nbGroups;
    state.counters["helix"] = helix;
    state.counters["strand"] = strand;
}
BENCHMARK(BM_DetectSS)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
