// Molecular surface of real entries: ubiquitin (1ubi, 660 atoms), haemoglobin (2hhb, 4,400
// atoms) and lysozyme tiled 5 times (1hel x 5), at the coarse preset (quality 1, 1.4 A
// grid) and the fine one (quality 5, 0.47 A grid). The cost follows the grid: the distance
// field touches a window of each atom, the probe boundary a band around the surface, and
// the contouring every cube once. The counters give the grid spacing, the grid points (8
// bytes each: value and owner), the triangles and the area, so that a paired run of
// another program (tools/surface_references.sh runs EDTSurf) compares at equal accuracy.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/reset.h"
#include "maps/surface.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "tiled_entry.h"

namespace {

using namespace ormex;

void Load(const std::string &path) {
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    LoadPdbLayers(path.c_str(), nullptr, 0);
}

void Run(benchmark::State &state, const std::string &path) {
    Load(path);
    const SurfParams params = SurfPresetFor(static_cast<i32>(state.range(0)), kStandardProbe);
    std::size_t points = 0;
    for (auto _ : state) {
        SurfGrid grid;
        ComputeMolecularSurf(0, 0, params, false, grid);
        points = grid.Points();
        TriangulateSurfGrid(0, grid);
    }
    f64 area = 0;
    SurfaceAreaVolume(0, &area, nullptr);
    state.counters["spacing"] = params.spacing;
    state.counters["grid_points"] = static_cast<double>(points);
    state.counters["grid_MB"] = static_cast<double>(points) * 8 / 1e6;
    state.counters["triangles"] = PDB[0].nbSurfaceTriangles;
    state.counters["area"] = area;
}

// A fixture expanded into a plain file of the temporary folder (the loader expands gzip
// files only into a run's own temporary folder, which a benchmark has not made).
std::string Plain(const std::string &entry) {
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("ormex_bench_surface_" + entry + "_" + std::to_string(getpid()) + ".pdb"))
            .string();
    std::ofstream(path) << bench::ReadGz(std::string(ORMEX_FIXTURES) + "/pdb/" + entry + ".pdb.gz");
    return path;
}

void BM_Surface1ubi(benchmark::State &state) {
    Run(state, Plain("1ubi"));
}
void BM_Surface2hhb(benchmark::State &state) {
    Run(state, Plain("2hhb"));
}
void BM_Surface1helTimes5(benchmark::State &state) {
    Run(state, bench::TiledEntry(5, bench::TiledLines::AtomAndHetatm, "surface").first);
}
BENCHMARK(BM_Surface1ubi)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Surface2hhb)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Surface1helTimes5)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

} // namespace
