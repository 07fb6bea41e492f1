// Off-screen frame time of the 3D view (800 x 600, EGL) for entries of about 1,000, 10,000
// and 100,000 atoms (lysozyme tiled into many chains), in the default display and while the
// view moves (the decimated frame: line budget gDrawMaxLines 100,000 of the factory
// settings, one group in three drawn beyond it). The cost must grow no faster than linearly with
// the atoms drawn; the "atoms_drawn" counter gives the denominator. Lysozyme tiled 1, 5 and
// 20 times as ribbons (solid and line ribbon) grows with the residues. 1ojx tiled up to 20
// times is drawn as lines and as solid sticks, and pictures of two ways of drawing the same
// view are compared (ORMEX_FRAME_PICTURES=DIR keeps both as PPM files). The first solid frame
// of a new context is set against the steady ones after it. The solid ribbon and sticks are
// also drawn with the heap and buffers as they were before they were kept from frame to
// frame (BM_FrameRibbonFormerHeap, BM_FrameSolidSticksFormerHeap; the counter
// "faults_per_frame" gives the minor page faults of a frame).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "align/secondary_structure.h"
#include "app/windows.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "growth_exponent.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/camera.h"
#include "render/colour.h"
#include "render/image_out.h"
#include "render/ribbon_output.h"
#include "render/scene.h"
#include "render/solid_batch.h"
#include "render/walk.h"
#include "settings/settings.h"
#include "tiled_entry.h"

namespace {

using namespace ormex;

// Loads the entry and sets up an 800 x 600 off-screen view centred on it.
bool Setup(int copies, long *atoms, const std::string &entry = "1hel") {
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    const auto [path, n] = bench::TiledEntry(copies, bench::TiledLines::AtomOnly, "frame", entry);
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
    const LayerRecord &L = PDB[0];
    for (u32 g = 0; g < L.nbGroups; ++g)
        for (u32 s = 0; s < L.groups[g]->atomCount; ++s)
            for (int k = 0; k < 3; ++k) {
                const f64 v = L.groups[g]->coords()[s][k];
                if (IsUndefinedValue(v)) continue;
                mn[k] = std::min(mn[k], v);
                mx[k] = std::max(mx[k], v);
            }
    for (int k = 0; k < 3; ++k)
        gViewMatrix[3][k] = (mn[k] + mx[k]) / 2;
    CameraPosZ = 0;
    AdjustCamera();
    const f64 extent = std::max({mx[0] - mn[0], mx[1] - mn[1], 1.0});
    gViewScale = 0.8 * 600 / extent;
    return true;
}

long AtomsDrawn() {
    long n = 0;
    const LayerRecord &L = PDB[0];
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g]->flags & 0x3) n += L.groups[g]->atomCount;
    return n;
}

// Minor page faults of the process so far.
long PageFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// While one lives, frames are drawn with the heap and buffers as they were before both
// were kept from frame to frame: the C library's mmap threshold fixed at 128 KiB (as the
// trim threshold alone left it: the driver's blocks of 128 KiB or more mapped, faulted in and
// unmapped every frame) and the solid batch's buffers made and deleted every pass. Made
// after the context (KeepHeapForGL), it puts both back as the program has them when it goes.
struct FormerHeap {
    FormerHeap() {
        mallopt(M_MMAP_THRESHOLD, 128 << 10);
        gSolidBuffersKept = false;
    }
    ~FormerHeap() {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        gSolidBuffersKept = true;
    }
    FormerHeap(const FormerHeap &) = delete;
    FormerHeap &operator=(const FormerHeap &) = delete;
};

void Frame(benchmark::State &state, bool moving) {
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
    const double before = bench::ProcessCpuSeconds();
    for (auto _ : state) {
        gBusy = 0;
        M4RotateY(gViewMatrix, 0.01);
        GLRender(); // ends with glFinish
    }
    gGLRotationInProgress = 0;
    bench::RecordGrowth(moving ? "moving frame" : "frame", static_cast<double>(AtomsDrawn()),
                        bench::ProcessCpuPerIteration(state, before));
    state.SetComplexityN(AtomsDrawn());
    state.counters["atoms"] = static_cast<double>(atoms);
    state.counters["atoms_drawn"] = static_cast<double>(AtomsDrawn());
    state.counters["frames_per_s"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Frame(benchmark::State &state) {
    Frame(state, false);
}
void BM_FrameMoving(benchmark::State &state) {
    Frame(state, true);
}

// The same entries shown as ribbons only (secondary structure assigned, every amino acid's
// ribbon shown, nothing else), in the fitted view scaled by `zoom`.
long ShowRibbonsOnly(bool solid, f64 zoom = 1) {
    gViewScale *= zoom;
    DetectSS(0);
    LayerRecord &L = PDB[0];
    L.flags |= kLayerRibbon;
    long residues = 0;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        G->flags &= ~0x3u;
        if (!IsAminoAcidKind(G->kind)) continue;
        G->flags |= kGroupRibbon;
        ++residues;
    }
    Ribbons_Prefs->solidRibbon = solid ? 1 : 0;
    return residues;
}

// The solid ribbon, and the line ribbon of the factory five lines; the solid ribbon also
// drawn vertex by vertex, as before its triangles went to vertex arrays. The growth
// exponents are those of the process's CPU time per frame (the renderer's threads included).
void Ribbon(benchmark::State &state, bool solid, bool arrays = true, bool former = false) {
    long atoms = 0;
    if (!Setup(static_cast<int>(state.range(0)), &atoms)) {
        state.SkipWithError("no entry or no off-screen OpenGL context");
        return;
    }
    const long residues = ShowRibbonsOnly(solid);
    gRibbonArrays = arrays;
    std::unique_ptr<FormerHeap> heap(former ? new FormerHeap : nullptr);
    const double before = bench::ProcessCpuSeconds();
    const long faults = PageFaults();
    for (auto _ : state) {
        gBusy = 0;
        M4RotateY(gViewMatrix, 0.01);
        GLRender();
    }
    const double processPerFrame = bench::ProcessCpuPerIteration(state, before);
    const double faultsPerFrame =
        static_cast<double>(PageFaults() - faults) / static_cast<double>(state.iterations());
    heap.reset();
    gRibbonArrays = true;
    Ribbons_Prefs->solidRibbon = 1;
    bench::RecordGrowth(!solid   ? "line ribbon"
                        : former ? "solid ribbon, former heap"
                        : arrays ? "solid ribbon"
                                 : "solid ribbon vertex by vertex",
                        static_cast<double>(state.range(0)), processPerFrame);
    state.counters["process_cpu_ms"] = 1000 * processPerFrame;
    state.counters["faults_per_frame"] = faultsPerFrame;
    state.SetComplexityN(residues);
    state.counters["atoms"] = static_cast<double>(atoms);
    state.counters["residues"] = static_cast<double>(residues);
    state.counters["frames_per_s"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FrameRibbon(benchmark::State &state) {
    Ribbon(state, true);
}
void BM_FrameRibbonVertexByVertex(benchmark::State &state) {
    Ribbon(state, true, false);
}
void BM_FrameLineRibbon(benchmark::State &state) {
    Ribbon(state, false);
}
void BM_FrameRibbonFormerHeap(benchmark::State &state) {
    Ribbon(state, true, true, true);
}

// Counters of the difference between two pictures of the same view: mean and largest
// channel difference (0-255) and the fraction of pixels whose largest channel difference is
// over 3 (of all pixels and of those the structure covers: not the background's colour,
// that of the top left corner).
void ComparePictures(benchmark::State &state, const std::string &tag, const std::vector<u8> &before,
                     const std::vector<u8> &after) {
    if (before.size() != after.size() || before.empty()) {
        state.SkipWithError("no frame read back");
        return;
    }
    f64 sum = 0, signedSum = 0;
    int worst = 0;
    long over = 0, covered = 0;
    for (size_t p = 0; p < before.size(); p += 3) {
        int pixelWorst = 0;
        for (int k = 0; k < 3; ++k) {
            const int d = std::abs(before[p + k] - after[p + k]);
            sum += d;
            signedSum += after[p + k] - before[p + k];
            pixelWorst = std::max(pixelWorst, d);
        }
        worst = std::max(worst, pixelWorst);
        over += pixelWorst > 3;
        covered +=
            before[p] != before[0] || before[p + 1] != before[1] || before[p + 2] != before[2];
    }
    const f64 pixels = static_cast<f64>(before.size() / 3);
    state.counters["mean_diff"] = sum / static_cast<f64>(before.size());
    // After less before: below zero, the second picture is darker on the whole.
    state.counters["mean_signed_diff"] = signedSum / static_cast<f64>(before.size());
    state.counters["max_diff"] = worst;
    state.counters["over3_of_all"] = static_cast<f64>(over) / pixels;
    state.counters["over3_of_covered"] =
        covered ? static_cast<f64>(over) / static_cast<f64>(covered) : 0;
    state.counters["covered"] = static_cast<f64>(covered) / pixels;
    // ORMEX_FRAME_PICTURES names a folder for both pictures (PPM, bottom row first).
    if (const char *folder = std::getenv("ORMEX_FRAME_PICTURES")) {
        const std::string stem = std::string(folder) + "/" + tag + "_" +
                                 std::to_string(state.range(0)) + "_" +
                                 std::to_string(state.range(1));
        for (const auto &[suffix, image] :
             {std::pair{"_before.ppm", &before}, {"_after.ppm", &after}}) {
            const std::string path = stem + suffix;
            if (FILE *f = std::fopen(path.c_str(), "wb")) {
                std::fprintf(f, "P6 800 600 255\n");
                std::fwrite(image->data(), 1, image->size(), f);
                std::fclose(f);
            }
        }
    }
}

// The current view drawn with `*toggled` off then on (left on), each frame read back, and
// the two pictures compared (ComparePictures, under `tag`).
void TwoPictures(benchmark::State &state, bool *toggled, const std::string &tag) {
    std::vector<u8> before, after;
    for (auto _ : state) {
        *toggled = false;
        gBusy = 0;
        GLRender();
        ReadViewFrame(800, 600, &before);
        *toggled = true;
        gBusy = 0;
        GLRender();
        ReadViewFrame(800, 600, &after);
    }
    ComparePictures(state, tag, before, after);
}

// The solid ribbon drawn from vertex arrays against the one drawn vertex by vertex, same
// view: lysozyme tiled range(0) times, the fitted view scaled by range(1) %.
void BM_FrameRibbonPicture(benchmark::State &state) {
    long atoms = 0;
    if (!Setup(static_cast<int>(state.range(0)), &atoms)) {
        state.SkipWithError("no entry or no off-screen OpenGL context");
        return;
    }
    ShowRibbonsOnly(true, static_cast<f64>(state.range(1)) / 100.0);
    TwoPictures(state, &gRibbonArrays, "ribbon");
}

// The real ten-chain entry 1ojx tiled 1, 5, 10 and 20 times (up to 430,000 atoms, 800 A
// wide), every group shown, as lines and as solid sticks (and as solid sticks with every
// stick's back faces drawn, as before closed sticks were culled).
void Sticks(benchmark::State &state, bool solid, bool whole = false, f64 zoom = 1, bool thin = true,
            bool former = false) {
    long atoms = 0;
    if (!Setup(static_cast<int>(state.range(0)), &atoms, "1ojx")) {
        state.SkipWithError("no entry or no off-screen OpenGL context");
        return;
    }
    gViewScale *= zoom;
    gGLcomplexRendering = solid ? 1 : 0;
    gSolidStickCulling = !whole;
    gSolidFrontHalves = thin;
    std::unique_ptr<FormerHeap> heap(former ? new FormerHeap : nullptr);
    const double before = bench::ProcessCpuSeconds();
    const long faults = PageFaults();
    for (auto _ : state) {
        gBusy = 0;
        M4RotateY(gViewMatrix, 0.01);
        GLRender();
    }
    state.counters["faults_per_frame"] =
        static_cast<double>(PageFaults() - faults) / static_cast<double>(state.iterations());
    heap.reset();
    const SolidStickCounts counts = LastSolidStickCounts();
    gSolidStickCulling = true;
    gSolidFrontHalves = true;
    // The process's CPU time per frame: the software renderer rasterises in its own threads,
    // which the benchmark's CPU column leaves out.
    const double processPerFrame = bench::ProcessCpuPerIteration(state, before);
    const char *series = !solid   ? "lines"
                         : former ? "solid sticks, former heap"
                         : whole  ? "whole solid sticks"
                         : !thin  ? "solid sticks, thin ones whole"
                                  : "solid sticks";
    if (zoom == 1)
        bench::RecordGrowth(series, static_cast<double>(state.range(0)), processPerFrame);
    state.counters["process_cpu_ms"] = 1000 * processPerFrame;
    gGLcomplexRendering = 0;
    state.SetComplexityN(AtomsDrawn());
    state.counters["atoms"] = static_cast<double>(atoms);
    state.counters["atoms_drawn"] = static_cast<double>(AtomsDrawn());
    if (solid) {
        state.counters["sticks_closed"] = static_cast<double>(counts.closed);
        state.counters["sticks_open"] = static_cast<double>(counts.open);
        state.counters["sticks_thin"] = static_cast<double>(counts.thin);
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

// Two pictures of solid sticks in the same view, drawn with `before` then `after` set
// (the other switch on): 1ojx tiled range(0) times, the fitted view scaled by range(1) %
// (100 fits the tiling in the view; 25 is zoomed out four times, 400 zoomed in).
void SolidSticksPicture(benchmark::State &state, bool *toggled, const std::string &tag) {
    long atoms = 0;
    if (!Setup(static_cast<int>(state.range(0)), &atoms, "1ojx")) {
        state.SkipWithError("no entry or no off-screen OpenGL context");
        return;
    }
    gViewScale *= static_cast<f64>(state.range(1)) / 100.0;
    gGLcomplexRendering = 1;
    TwoPictures(state, toggled, tag);
    gGLcomplexRendering = 0;
    state.counters["sticks_closed"] = static_cast<double>(LastSolidStickCounts().closed);
    state.counters["sticks_open"] = static_cast<double>(LastSolidStickCounts().open);
    state.counters["sticks_thin"] = static_cast<double>(LastSolidStickCounts().thin);
}

// Closed sticks culled against every back face drawn.
void BM_FrameSolidSticksPicture(benchmark::State &state) {
    SolidSticksPicture(state, &gSolidStickCulling, "culled_sticks");
}
// Sticks under a pixel in radius as the tube's front half against the whole prism.
void BM_FrameThinSticksPicture(benchmark::State &state) {
    SolidSticksPicture(state, &gSolidFrontHalves, "thin_sticks");
}

// The first solid-stick frame of a freshly loaded tiling in a new context against the
// steady frames after it (the same view turned a little), in CPU time of the process:
// manual time is the first frame; the counters give the steady frame (the mean of the next
// three), the ratio, and the ratio for the slowest first frame (the process's first).
void BM_FrameSolidSticksFirst(benchmark::State &state) {
    f64 steadySum = 0, firstSum = 0, coldest = 0, coldSteady = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (ctx) DestroyGLContext(ctx);
        ctx = 0;
        long atoms = 0;
        if (!Setup(static_cast<int>(state.range(0)), &atoms, "1ojx")) {
            state.SkipWithError("no entry or no off-screen OpenGL context");
            return;
        }
        gGLcomplexRendering = 1;
        gBusy = 0;
        const f64 t0 = bench::ProcessCpuSeconds();
        GLRender();
        const f64 first = bench::ProcessCpuSeconds() - t0;
        f64 steady = 0;
        for (int k = 0; k < 3; ++k) {
            gBusy = 0;
            M4RotateY(gViewMatrix, 0.01);
            const f64 t1 = bench::ProcessCpuSeconds();
            GLRender();
            steady += (bench::ProcessCpuSeconds() - t1) / 3;
        }
        gGLcomplexRendering = 0;
        state.SetIterationTime(first);
        if (first > coldest) coldest = first, coldSteady = steady;
        firstSum += first;
        steadySum += steady;
        state.ResumeTiming();
    }
    const f64 n = static_cast<f64>(state.iterations());
    state.counters["steady_ms"] = 1000 * steadySum / n;
    state.counters["first_over_steady"] = firstSum / steadySum;
    // The slowest first frame (the process's first, with the renderer's code still to be
    // generated) over the steady frames after it.
    state.counters["slowest_first_over_steady"] = coldSteady > 0 ? coldest / coldSteady : 0;
}

void BM_FrameLines(benchmark::State &state) {
    Sticks(state, false);
}
void BM_FrameSolidSticks(benchmark::State &state) {
    Sticks(state, true);
}
void BM_FrameSolidSticksFormerHeap(benchmark::State &state) {
    Sticks(state, true, false, 1, true, true);
}
void BM_FrameSolidSticksThinWhole(benchmark::State &state) {
    Sticks(state, true, false, 1, false);
}
void BM_FrameSolidSticksWhole(benchmark::State &state) {
    Sticks(state, true, true);
}
// Zoomed in four times on the centre of the fitted view: sticks several pixels wide.
void BM_FrameSolidSticksZoomed(benchmark::State &state) {
    Sticks(state, true, false, 4);
}
void BM_FrameSolidSticksZoomedWhole(benchmark::State &state) {
    Sticks(state, true, true, 4);
}

// A growth series: the entry tiled N... times, in milliseconds. Each run records its time
// per frame under its series' name (the Growth benchmarks print the exponents): the
// benchmark library's own complexity fit crashed the program when every run of a series
// had failed (no off-screen OpenGL context), instead of leaving the reason on screen.
template <int... N> void Series(benchmark::internal::Benchmark *b) {
    (b->Arg(N), ...);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FrameLines)->Apply(Series<1, 5, 10, 20>);
BENCHMARK(BM_FrameSolidSticks)->Apply(Series<1, 5, 10, 20>);
BENCHMARK(BM_FrameSolidSticksFormerHeap)->Apply(Series<1, 5, 20>);
BENCHMARK(BM_FrameSolidSticksThinWhole)->Apply(Series<1, 5, 20>);
BENCHMARK(BM_FrameSolidSticksWhole)->Apply(Series<1, 5, 20>);
BENCHMARK(BM_FrameSolidSticksZoomed)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameSolidSticksZoomedWhole)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
// The growth exponents of the series above, per copy count (CPU time of the process).
void BM_FrameSticksGrowth(benchmark::State &state) {
    bench::ReportGrowth(state, {"lines", "solid sticks", "solid sticks, former heap",
                                "solid sticks, thin ones whole", "whole solid sticks"});
}
BENCHMARK(BM_FrameSticksGrowth)->Iterations(1);
BENCHMARK(BM_FrameSolidSticksPicture)
    ->Args({1, 100})
    ->Args({1, 400})
    ->Args({1, 25})
    ->Args({5, 100})
    ->Args({5, 400})
    ->Args({5, 25})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameThinSticksPicture)
    ->Args({1, 100})
    ->Args({1, 400})
    ->Args({1, 25})
    ->Args({5, 100})
    ->Args({5, 25})
    ->Args({20, 100})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameSolidSticksFirst)
    ->Arg(1)
    ->Arg(5)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame)->Apply(Series<1, 10, 100>);
BENCHMARK(BM_FrameMoving)->Apply(Series<1, 10, 100>);
// The growth exponents of the two series above against the atoms drawn.
void BM_FrameGrowth(benchmark::State &state) {
    bench::ReportGrowth(state, {"frame", "moving frame"});
}
BENCHMARK(BM_FrameGrowth)->Iterations(1);
BENCHMARK(BM_FrameRibbon)->Apply(Series<1, 5, 20>);
BENCHMARK(BM_FrameRibbonVertexByVertex)->Apply(Series<1, 5, 20>);
BENCHMARK(BM_FrameRibbonFormerHeap)->Apply(Series<1, 5, 20>);
BENCHMARK(BM_FrameLineRibbon)->Apply(Series<1, 5, 20>);
void BM_FrameRibbonGrowth(benchmark::State &state) {
    bench::ReportGrowth(state, {"solid ribbon", "solid ribbon, former heap",
                                "solid ribbon vertex by vertex", "line ribbon"});
}
BENCHMARK(BM_FrameRibbonGrowth)->Iterations(1);
BENCHMARK(BM_FrameRibbonPicture)
    ->Args({1, 100})
    ->Args({1, 400})
    ->Args({20, 100})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
