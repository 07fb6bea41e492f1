// Off-screen frame time of the 3D view (800 x 600, EGL) for entries of about 1,000, 10,000
// and 100,000 atoms (lysozyme tiled into many chains), in the default display and while the
// view moves (the decimated frame: line budget gDrawMaxLines 100,000 of the factory
// settings, one group in three drawn beyond it). The cost must grow no faster than linearly with the
// atoms drawn; the "atoms_drawn" counter gives the denominator.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/redraw.h"
#include "app/windows.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/reset.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/camera.h"
#include "render/colour.h"
#include "render/scene.h"
#include "render/walk.h"
#include "settings/settings.h"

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

// The atom lines of lysozyme (1hel) repeated `copies` times on a 70 A grid, one chain each.
std::pair<std::string, long> TiledEntry(int copies) {
    static std::map<int, std::pair<std::string, long>> cache;
    auto it = cache.find(copies);
    if (it != cache.end()) return it->second;
    const std::string source = ReadGz(std::string(ORMEX_FIXTURES) + "/pdb/1hel.pdb.gz");
    std::istringstream in(source);
    std::string line;
    std::vector<std::string> atoms;
    while (std::getline(in, line))
        if (line.compare(0, 4, "ATOM") == 0) atoms.push_back(line);
    const std::string chains = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("ormex_frame_" + std::to_string(getpid()) + "_" + std::to_string(copies) + ".pdb"))
                                 .string();
    std::ofstream out(path);
    long serial = 0, count = 0;
    for (int c = 0; c < copies; ++c) {
        const double dx = 70.0 * (c % 5), dy = 70.0 * ((c / 5) % 5), dz = 70.0 * (c / 25);
        for (const std::string& a : atoms) {
            std::string l = a;
            l.resize(std::max<size_t>(l.size(), 66), ' ');
            const double x = std::stod(l.substr(30, 8)) + dx, y = std::stod(l.substr(38, 8)) + dy,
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

// Loads the entry and sets up an 800 x 600 off-screen view centred on it.
bool Setup(int copies, long* atoms) {
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    const auto [path, n] = TiledEntry(copies);
    *atoms = n;
    if (LoadPdbLayers(path.c_str(), nullptr, 0) < 1) return false;
    RenderW = 800;
    RenderH = 600;
    if (!ctx) ctx = CreateOffscreenGLContext(800, 600);
    if (!ctx) return false;
    RenderWithGL = 1;
    InitIndexedColors();
    GL_init();
    // Centre on the layer's box and fit it.
    f64 mn[3] = {1e9, 1e9, 1e9}, mx[3] = {-1e9, -1e9, -1e9};
    const LayerRecord& L = PDB[0];
    for (u32 g = 0; g < L.nbGroups; ++g)
        for (u32 s = 0; s < L.groups[g]->atomCount; ++s)
            for (int k = 0; k < 3; ++k) {
                const f64 v = L.groups[g]->coords()[s][k];
                if (IsUndefinedValue(v)) continue;
                mn[k] = std::min(mn[k], v);
                mx[k] = std::max(mx[k], v);
            }
    for (int k = 0; k < 3; ++k) gViewMatrix[3][k] = (mn[k] + mx[k]) / 2;
    CameraPosZ = 0;
    AdjustCamera();
    const f64 extent = std::max({mx[0] - mn[0], mx[1] - mn[1], 1.0});
    gViewScale = 0.8 * 600 / extent;
    return true;
}

long AtomsDrawn() {
    long n = 0;
    const LayerRecord& L = PDB[0];
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g]->flags & 0x3) n += L.groups[g]->atomCount;
    return n;
}

void Frame(benchmark::State& state, bool moving) {
    long atoms = 0;
    if (!Setup(static_cast<int>(state.range(0)), &atoms)) {
        state.SkipWithError("no entry or no off-screen OpenGL context");
        return;
    }
    gGLRotationInProgress = moving ? 1 : 0;
    if (moving) {
        // The factory increment of 1 draws every group even while moving; one group in
        // three is the decimation the real-time preferences offer for large scenes.
        gLiveDrawIncrement = 3;
        gDrawSidechains = gLiveDrawSidechains;
        gDrawHydrogens = gLiveDrawHydrogens;
        gDrawLabels = gRealTimeDrawLabels;
    }
    for (auto _ : state) {
        gBusy = 0;
        M4RotateY(gViewMatrix, 0.01);
        GLRender();  // ends with glFinish
    }
    gGLRotationInProgress = 0;
    state.SetComplexityN(AtomsDrawn());
    state.counters["atoms"] = static_cast<double>(atoms);
    state.counters["atoms_drawn"] = static_cast<double>(AtomsDrawn());
    state.counters["frames_per_s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Frame(benchmark::State& state) { Frame(state, false); }
void BM_FrameMoving(benchmark::State& state) { Frame(state, true); }

BENCHMARK(BM_Frame)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_FrameMoving)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace
