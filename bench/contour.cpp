// Contouring a density map: the 1jzv crystallographic map of the shared examples and a
// 256^3 map (a smooth function of the indices), at 1 and 2 sigma, as the 3D view's lines
// (three per triangle, to a line consumer that only counts) and as triangles. Reports grid
// cubes per second; the box series contours growing sub-boxes of the 256^3 map, whose time
// should grow with the box volume. bench/contour_vs_pymol.sh runs PyMOL's isomesh and
// isosurface over the same maps, boxes and levels in the same series.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/folders.h"
#include "maps/contour.h"
#include "maps/map_draw.h"
#include "maps/map_readers.h"
#include "maps/maps.h"
#include "platform/headless/headless.h"

namespace {

using namespace ormex;
namespace fs = std::filesystem;

u64 gLines = 0;
u64 gTriangles = 0;

void CountLine(const f64 *, const f64 *, bool, const u32 *) {
    ++gLines;
}
void CountTriangle(const f64 *, const f64 *, const f64 *, u8, void *) {
    ++gTriangles;
}

void Quiet() {
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
}

// Slot 0 holds the 1jzv map (read once); false when the shared data is absent.
bool Load1jzv() {
    static int state = 0; // 0 not tried, 1 loaded, 2 absent
    if (state) return state == 1 && EMap[0].grid && EMap[0].extent[0] == 76;
    Quiet();
    const fs::path dir =
        fs::temp_directory_path() / ("ormex_bench_contour_" + std::to_string(getpid()));
    fs::create_directories(dir);
    SetFolderPath(kFolderTemp, dir.c_str());
    gTempParID = kFolderTemp;
    const std::string path = std::string(ORMEX_SHARED_DATA) + "/examples/maps/1jzv.ccp4.gz";
    curEmap = 0;
    state = LoadCCP4Map(path.c_str()) == 0 ? 1 : 2;
    nbEmap = state == 1 ? 1 : 0;
    fs::remove_all(dir);
    return state == 1;
}

// Slot 1: a 256^3 map of right-angled cell, 0.78 A spacing, sigma 1.
void MakeBig() {
    MapRecord &m = EMap[1];
    if (m.grid) return;
    constexpr int n = 256;
    m.grid = static_cast<f32 *>(std::malloc(sizeof(f32) * n * n * n));
    for (int k = 0; k < 3; ++k) {
        m.gridIntervals[k] = n;
        m.firstIndex[k] = 0;
        m.lastIndex[k] = n - 1;
        m.extent[k] = n;
        m.cell[k] = 200.0;
        m.spacing[k] = 200.0 / n;
        m.cell[3 + k] = 90.0;
    }
    f32 *v = m.grid;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                *v++ = std::sin(0.3f * x) * std::cos(0.21f * y) * std::sin(0.17f * z + 0.5f);
    m.sigma = 0.35f;
    if (nbEmap < 2) nbEmap = 2;
}

// Contours slot `slot` over the box first .. first + size - 1 (the whole block with size 0).
void Run(benchmark::State &state, u16 slot, f32 sigmas, bool lines, i32 size) {
    MapRecord &m = EMap[slot];
    curEmap = slot;
    m.displayStyle = 0;
    m.drawCell = 0;
    if (size > 0)
        Check_EmapBoundaries(0, 0, 0, size - 1, size - 1, size - 1);
    else
        Check_EmapBoundaries(m.firstIndex[0], m.firstIndex[1], m.firstIndex[2], m.lastIndex[0],
                             m.lastIndex[1], m.lastIndex[2]);
    ContourView view;
    view.backend = [] { return static_cast<i16>(kContourLines); };
    view.line = CountLine;
    if (lines) InstallContourView(view);
    ContourSinkScope sink(CountTriangle, nullptr);
    std::unique_ptr<ContourBackendScope> forced;
    if (!lines) forced = std::make_unique<ContourBackendScope>(kContourTriangles);
    gLines = gTriangles = 0;
    for (auto _ : state)
        DrawEmap(m.sigma * sigmas);
    InstallContourView(ContourView{});
    i64 cubes = 1;
    for (int k = 0; k < 3; ++k)
        cubes *= m.shownLast[k] - m.shownFirst[k];
    state.SetItemsProcessed(state.iterations() * cubes);
    state.counters["triangles"] =
        static_cast<f64>(lines ? gLines / 3 : gTriangles) / static_cast<f64>(state.iterations());
}

void BM_Contour1jzv(benchmark::State &state) {
    if (!Load1jzv()) {
        state.SkipWithError("the shared example maps are not beside the repository");
        return;
    }
    Run(state, 0, static_cast<f32>(state.range(0)), state.range(1) != 0, 0);
}
BENCHMARK(BM_Contour1jzv)
    ->ArgsProduct({{1, 2}, {1, 0}})
    ->ArgNames({"sigma", "lines"})
    ->Unit(benchmark::kMillisecond);

void BM_Contour256(benchmark::State &state) {
    MakeBig();
    Run(state, 1, static_cast<f32>(state.range(0)), state.range(1) != 0, 0);
}
BENCHMARK(BM_Contour256)
    ->ArgsProduct({{1, 2}, {1, 0}})
    ->ArgNames({"sigma", "lines"})
    ->Unit(benchmark::kMillisecond);

// Growing boxes of the 256^3 map at 1 sigma, as triangles: time / cubes should stay flat.
void BM_ContourBox(benchmark::State &state) {
    MakeBig();
    Run(state, 1, 1.0f, false, static_cast<i32>(state.range(0)));
}
BENCHMARK(BM_ContourBox)->Arg(32)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);

} // namespace
