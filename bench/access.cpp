// Solvent accessibility of every group: lysozyme tiled 1, 10 and 100 times (how the cost
// grows with the groups: each group's neighbours come from a grid, so the cost must grow
// linearly), and one compact hetero group of 1,000 to 5,000 atoms (each sample point is
// tested against the atoms of nearby cells only, so a large group grows linearly too).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/reset.h"
#include "model/accessibility.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "tiled_entry.h"

namespace {

using namespace ormex;

void Quiet() {
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
}

void BM_SelectAccessible(benchmark::State &state) {
    const auto [path, atoms] = bench::TiledEntry(static_cast<int>(state.range(0)),
                                                 bench::TiledLines::AtomAndHetatm, "access");
    ResetAllGlobals();
    Quiet();
    LoadPdbLayers(path.c_str(), nullptr, 0);
    f32 sum = 0;
    for (auto _ : state)
        sum = SelectAccessible(0, 0, 1);
    state.SetComplexityN(atoms);
    state.counters["groups"] = PDB[0].nbGroups;
    state.counters["sum"] = sum;
}
BENCHMARK(BM_SelectAccessible)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A file of one hetero group of n atoms packed at liquid density (one atom per 10 A^3, a
// cube of side (10 n)^(1/3)), carbon, nitrogen and oxygen in turn.
std::string BlobFile(int n) {
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("ormex_bench_blob_" + std::to_string(getpid()) + "_" + std::to_string(n) + ".pdb"))
            .string();
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (!f) return path;
    u32 seed = 7;
    auto next = [&seed](double span) {
        seed = seed * 1664525u + 1013904223u;
        return span * (static_cast<double>(seed >> 8) / 16777216.0);
    };
    const double side = std::cbrt(10.0 * n);
    const char *const names[3] = {" C", " N", " O"};
    for (int i = 0; i < n; ++i)
        std::fprintf(f, "HETATM%5d %2s%-2d LIG A   1    %8.3f%8.3f%8.3f  1.00 20.00          %s\n",
                     i + 1, names[i % 3], i % 100, next(side), next(side), next(side),
                     names[i % 3]);
    std::fprintf(f, "END\n");
    std::fclose(f);
    return path;
}

void BM_AccessLargeHetero(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = BlobFile(n);
    ResetAllGlobals();
    Quiet();
    LoadPdbLayers(path.c_str(), nullptr, 0);
    f32 a = 0;
    for (auto _ : state)
        a = ComputeAccessForGroup(0, 0);
    std::remove(path.c_str());
    state.SetComplexityN(n);
    state.counters["atoms"] = PDB[0].nbGroups ? PDB[0].groups[0]->atomCount : 0;
    state.counters["access"] = a;
}
BENCHMARK(BM_AccessLargeHetero)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
