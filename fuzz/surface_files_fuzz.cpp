// Fuzzing target of the surface and potential files: the first byte picks the reader (0 the
// program's own potential map, then contoured over its displayed box as a redraw does; 1 the
// program's own surface file; 2 a GRASP surface; 3 an MSMS pair, the vertex file before a
// line "@@FACES@@" and the face file after it), the rest is the file, read against a small
// layer (mini.pdb of the test fixtures). The seeds: tests/fixtures/fuzz/surface_files.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "maps/contour.h"
#include "maps/crystal.h"
#include "maps/map_draw.h"
#include "maps/maps.h"
#include "maps/surface.h"
#include "maps/surface_files.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "scratch_folder.h"

using namespace ormex;

namespace {

std::string gDir; // the folder of this run for the input files (removed at the end)

void Quiet() {
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
}

void NoTriangle(const f64 *, const f64 *, const f64 *, u8, void *) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    Quiet();
    gDir = ormex_fuzz::ScratchPath("ormex-fuzz-surface");
    const std::string path = std::string(ORMEX_SOURCE_DIR) + "/tests/fixtures/pdb/mini.pdb";
    LoadPdbLayers(path.c_str(), nullptr, 0);
    currentControlLayer = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > (1u << 20) || gDir.empty()) return 0;
    const int kind = data[0] % 4;
    const std::string base = gDir + "/input";
    ++data;
    --size;
    if (kind == 0) {
        PotentialGrid g;
        if (ormex_fuzz::WriteInput(base + ".pot", data, size) &&
            ReadPotentialMap((base + ".pot").c_str(), g) == 0 && PotentialGridToSlot(g, 0)) {
            MapRecord &m = EMap[0];
            ContourSinkScope sink(NoTriangle, nullptr);
            ContourBackendScope backend(kContourTriangles);
            SetEDMcell(0);
            ContourWalk(m, 0.0f, m.shownFirst, m.shownLast, false);
            const f64 centre[3] = {1.0, 2.0, 3.0};
            MapBoxAround(m, centre);
            ContourWalk(m, 0.0f, m.shownFirst, m.shownLast, false);
        }
        EmptyMapSlot(EMap[0]);
    } else if (kind == 1) {
        if (ormex_fuzz::WriteInput(base + ".srf", data, size))
            openORMEXsurface(0, (base + ".srf").c_str());
    } else if (kind == 2) {
        if (ormex_fuzz::WriteInput(base + ".grasp", data, size))
            ReadSurfaceGrasp(0, (base + ".grasp").c_str());
    } else {
        const std::string text(reinterpret_cast<const char *>(data), size);
        const std::size_t cut = text.find("@@FACES@@\n");
        const std::string vert = cut == std::string::npos ? std::string() : text.substr(0, cut);
        const std::string face = cut == std::string::npos ? text : text.substr(cut + 10);
        if (ormex_fuzz::WriteInput(base + ".vert", reinterpret_cast<const uint8_t *>(vert.data()),
                                   vert.size()) &&
            ormex_fuzz::WriteInput(base + ".face", reinterpret_cast<const uint8_t *>(face.data()),
                                   face.size()))
            ReadSurfaceMSMS(0, (base + ".face").c_str());
    }
    DestroySurface(0);
    Quiet();
    return 0;
}
