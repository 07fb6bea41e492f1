// Pictures out of the 3D view: the PNG of a 1600 x 1000 frame (read back, encoded at zlib
// level 9 and written through a temporary file), and the POV-Ray export of haemoglobin
// (2hhb) as a solid ribbon and of lysozyme tiled 1 to 5 times as sticks; the export must
// grow no faster than linearly with the atoms ("atoms" counter).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "align/secondary_structure.h"
#include "core/fileutil.h"
#include "core/reset.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/camera.h"
#include "render/colour.h"
#include "render/graphic_window.h"
#include "render/image_out.h"
#include "render/pov_out.h"
#include "render/scene.h"
#include "settings/settings.h"
#include "tiled_entry.h"

namespace {

using namespace ormex;

// Each benchmark loads one entry into the global layer table through Load, which also sets the
// render size and the camera, and then times only the writing of the picture. Load resets the
// globals, so the display settings of a case are made after it. The ribbon and stick cases share
// Export, which writes whatever scene the globals then describe. Output names carry the process
// id, so two runs at once do not overwrite each other's files, and each case deletes its output
// when it ends.
std::string OutPath(const char *name) {
    return "/tmp/ormex_bench_pictures_" + std::to_string(getpid()) + "_" + name;
}

// Returns false before the render size and camera are touched when no layer was loaded; the
// callers then skip their case.
bool Load(const std::string &path, i16 w, i16 h) {
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    gNbNMR2Load = 1;
    if (LoadPdbLayers(path.c_str(), nullptr, 0) < 1) return false;
    RenderW = w;
    RenderH = h;
    InitIndexedColors();
    CenterVisibleGroups();
    CameraPosZ = 0;
    AdjustCamera();
    AdjustView();
    return true;
}

// nbLayer is the index of the last layer, not a count, hence the inclusive bound; at -1 the sum is
// 0.
long Atoms() {
    long n = 0;
    for (i16 l = 0; l <= nbLayer; ++l)
        for (u32 g = 0; g < PDB[l].nbGroups; ++g)
            n += PDB[l].groups[g]->atomCount;
    return n;
}

void BM_PngOfFrame(benchmark::State &state) {
    const auto [entry, n] = bench::TiledEntry(1, bench::TiledLines::AtomOnly, "pictures");
    (void)n;
    if (!Load(entry, 1600, 1000)) {
        state.SkipWithError("no entry");
        return;
    }
    // The context must exist before GL_init and GLRender issue OpenGL calls. Its size matches the
    // one given to Load and to pngout.
    if (!ctx) ctx = CreateOffscreenGLContext(1600, 1000);
    if (!ctx) {
        state.SkipWithError("no off-screen OpenGL context");
        return;
    }
    RenderWithGL = 1;
    GL_init();
    gGLflushBuffers = 0;
    GLRender();
    const std::string out = OutPath("frame.png");
    // The frame is drawn once, above; the iterations repeat only the picture output.
    for (auto _ : state)
        if (pngout(out.c_str(), nullptr, 0, 1600, 1000, kPngOfFrame) != 0)
            state.SkipWithError("the PNG was not written");
    std::remove(out.c_str());
    DestroyGLContext(ctx);
    // The library may call this function again while it settles the iteration count; the null
    // makes that call create a new context instead of using the destroyed one.
    ctx = nullptr;
}
BENCHMARK(BM_PngOfFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void Export(benchmark::State &state) {
    const std::string out = OutPath("scene.pov");
    for (auto _ : state) {
        // A fresh writable copy each time, so nothing the export does to the buffer can reach out,
        // which names the files removed below.
        char path[kPathMax];
        std::snprintf(path, sizeof path, "%s", out.c_str());
        if (CreatePOV_Molec(path) != 0) state.SkipWithError("the scene was not written");
    }
    state.counters["atoms"] = static_cast<double>(Atoms());
    state.SetComplexityN(Atoms());
    std::remove(out.c_str());
    std::remove(PovIncludePath(out).c_str());
}

void BM_SceneRibbon2hhb(benchmark::State &state) {
    const auto [entry, n] = bench::TiledEntry(1, bench::TiledLines::AtomOnly, "pictures", "2hhb");
    (void)n;
    if (!Load(entry, 800, 600)) {
        state.SkipWithError("no entry");
        return;
    }
    for (i16 l = 0; l <= nbLayer; ++l) {
        DetectSS(l);
        LayerRecord &L = PDB[l];
        L.flags |= kLayerRibbon;
        // The ribbon flag is set on the layer and on its amino acids; groups of other kinds are
        // left as loaded.
        for (u32 g = 0; g < L.nbGroups; ++g)
            if (IsAminoAcidKind(L.groups[g]->kind)) L.groups[g]->flags |= kGroupRibbon;
    }
    Ribbons_Prefs->solidRibbon = 1;
    Export(state);
}
BENCHMARK(BM_SceneRibbon2hhb)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SceneSticks(benchmark::State &state) {
    const auto [path, n] = bench::TiledEntry(static_cast<int>(state.range(0)),
                                             bench::TiledLines::AtomOnly, "pictures");
    (void)n;
    if (!Load(path, 800, 600)) {
        state.SkipWithError("no entry");
        return;
    }
    gGLcomplexRendering = 1;
    Q3DshowAtomsJoiningbonds = 1;
    Export(state);
}
BENCHMARK(BM_SceneSticks)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

} // namespace
