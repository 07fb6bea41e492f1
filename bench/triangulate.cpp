// Tools > Triangulate Current Map on a density made from the atoms: lysozyme (1hel) tiled 1,
// 5 and 20 times, a map of 0.7 A spacing over the atoms' box plus 4 A, each atom a Gaussian
// of 1 A width, contoured at 1 sigma. The map grows with the box of the copies, so the
// growth exponent is reported against the map's grid points (and the counters give the
// atoms, the points and the triangles).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/reset.h"
#include "growth_exponent.h"
#include "maps/map_draw.h"
#include "maps/maps.h"
#include "maps/surface.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "tiled_entry.h"

namespace {

using namespace ormex;

constexpr f64 kSpacing = 0.7;

// Map slot 0 over the atoms of layer 0; returns the number of grid points.
f64 MakeDensity() {
    const LayerRecord &L = PDB[0];
    f64 lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (u16 g = 0; g < L.nbGroups; ++g)
        for (u16 a = 0; a < L.groups[g]->atomCount; ++a)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], L.groups[g]->coords()[a][k]);
                hi[k] = std::max(hi[k], L.groups[g]->coords()[a][k]);
            }
    MapRecord &m = EMap[0];
    EmptyMapSlot(m);
    for (int k = 0; k < 3; ++k) {
        m.firstIndex[k] = static_cast<i32>(std::floor((lo[k] - 4) / kSpacing));
        m.lastIndex[k] = static_cast<i32>(std::ceil((hi[k] + 4) / kSpacing));
        m.extent[k] = m.lastIndex[k] - m.firstIndex[k] + 1;
        m.gridIntervals[k] = 1000;
        m.spacing[k] = kSpacing;
        m.cell[k] = 1000 * kSpacing;
        m.cell[3 + k] = 90;
    }
    const std::size_t nx = static_cast<std::size_t>(m.extent[0]),
                      ny = static_cast<std::size_t>(m.extent[1]),
                      nz = static_cast<std::size_t>(m.extent[2]);
    m.grid = static_cast<f32 *>(std::calloc(nx * ny * nz, sizeof(f32)));
    constexpr int r = 5; // 3.5 A around each atom
    for (u16 g = 0; g < L.nbGroups; ++g)
        for (u16 a = 0; a < L.groups[g]->atomCount; ++a) {
            const f64 *p = L.groups[g]->coords()[a];
            i64 c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = std::llround(p[k] / kSpacing) - m.firstIndex[k];
            for (i64 z = c[2] - r; z <= c[2] + r; ++z)
                for (i64 y = c[1] - r; y <= c[1] + r; ++y)
                    for (i64 x = c[0] - r; x <= c[0] + r; ++x) {
                        const f64 dx = (x + m.firstIndex[0]) * kSpacing - p[0],
                                  dy = (y + m.firstIndex[1]) * kSpacing - p[1],
                                  dz = (z + m.firstIndex[2]) * kSpacing - p[2];
                        m.grid[(static_cast<std::size_t>(z) * ny + static_cast<std::size_t>(y)) *
                                   nx +
                               static_cast<std::size_t>(x)] +=
                            static_cast<f32>(std::exp(-(dx * dx + dy * dy + dz * dz) / 2));
                    }
        }
    const MapStatistics s = ComputeMapStatistics(m.grid, nx * ny * nz);
    m.sigma = static_cast<f32>(s.sigma);
    m.mean = s.mean;
    m.level[0] = 1.0f;
    m.showLevel[0] = 1;
    m.showLevel[1] = 0;
    m.displayStyle = 0;
    nbEmap = 1;
    curEmap = 0;
    Check_EmapBoundaries(m.firstIndex[0], m.firstIndex[1], m.firstIndex[2], m.lastIndex[0],
                         m.lastIndex[1], m.lastIndex[2]);
    return static_cast<f64>(nx * ny * nz);
}

void BM_TriangulateMap(benchmark::State &state) {
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    const auto [path, atoms] = bench::TiledEntry(static_cast<int>(state.range(0)),
                                                 bench::TiledLines::AtomOnly, "triangulate");
    LoadPdbLayers(path.c_str(), nullptr, 0);
    const f64 points = MakeDensity();
    const double before = bench::ProcessCpuSeconds();
    for (auto _ : state)
        DoTriangulateMap(0);
    bench::RecordGrowth("triangulate", points, bench::ProcessCpuPerIteration(state, before));
    state.counters["atoms"] = static_cast<double>(atoms);
    state.counters["grid_points"] = points;
    state.counters["triangles"] = PDB[0].nbSurfaceTriangles;
    // A digest of the vertices (positions and owners) and triangles, to compare two builds.
    u64 h = 1469598103934665603ull;
    auto mix = [&h](const void *data, std::size_t n) {
        const auto *b = static_cast<const unsigned char *>(data);
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    };
    const LayerRecord &L = PDB[0];
    for (u32 v = 0; v < L.nbSurfaceVertices; ++v) {
        const SurfaceVertex &V = L.surfVertices[v];
        const f32 xyz[3] = {V.x, V.y, V.z};
        mix(xyz, sizeof xyz);
        mix(&V.group, sizeof V.group);
        mix(&V.atom, sizeof V.atom);
    }
    for (u32 t = 0; t < L.nbSurfaceTriangles; ++t)
        mix(L.surfTriangles[t].v, sizeof L.surfTriangles[t].v);
    state.counters["digest"] = static_cast<double>(h % 1000000007ull);
    EmptyMapSlot(EMap[0]);
}
BENCHMARK(BM_TriangulateMap)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_TriangulateMapGrowth(benchmark::State &state) {
    bench::ReportGrowth(state, {"triangulate"});
}
BENCHMARK(BM_TriangulateMapGrowth)->Iterations(1);

} // namespace
