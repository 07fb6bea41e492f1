// Grooves: clefts that a 1.4 A probe reaches but a larger probe does not, made into closed
// volumes that the piece machinery then lists.
#include <algorithm>
#include <cmath>

#include "core/alerts.h"
#include "maps/surface.h"
#include "model/records.h"

namespace ormex {

i32 ComputeGrooves(i16 layer, f32 probe, u8 showProgress) {
    if (!LayerHasGroups(layer)) return 1;
    const ScratchMapSlots scratch(2);
    if (!scratch.Held()) return 1;
    // Both grids on the same lattice: spacing 1.4 A, margin 13 points, the same box.
    SurfParams small = SurfPresetFor(7, kStandardProbe);
    SurfParams large = SurfPresetFor(8, probe);
    SurfGrid a, b;
    if (const i16 s = ComputeMolecularSurf(layer, showProgress, small, false, a)) return s;
    large.margin = small.margin;
    if (const i16 s = ComputeMolecularSurf(layer, showProgress, large, false, b)) return s;
    // A large probe may need a wider margin than the small one's: both on the wider block.
    if (a.n[0] != b.n[0] || a.n[1] != b.n[1] || a.n[2] != b.n[2]) {
        small.margin = large.margin =
            small.margin + static_cast<i32>(std::ceil(probe / small.spacing));
        if (const i16 s = ComputeMolecularSurf(layer, showProgress, small, false, a)) return s;
        if (const i16 s = ComputeMolecularSurf(layer, showProgress, large, false, b)) return s;
    }
    const f32 level = small.level;
    if (a.Points() != b.Points() || a.first[0] != b.first[0] || a.first[1] != b.first[1] ||
        a.first[2] != b.first[2]) {
        ShowMessage("Not enough Memory for grid", 0);
        return 1;
    }
    // Keep what the small probe reaches and the large one does not, away from the large
    // probe's reach: the rest becomes inside.
    std::vector<f32> filtered = a.value;
    for (i32 z = 0; z < a.n[2]; ++z)
        for (i32 y = 0; y < a.n[1]; ++y)
            for (i32 x = 0; x < a.n[0]; ++x) {
                const std::size_t i = a.Index(x, y, z);
                if (b.value[i] >= level) {
                    filtered[i] = 0;
                    continue;
                }
                const f32 va = a.value[i];
                if (!(va >= level && va < 1.6f)) continue;
                bool nearOutside = false;
                for (i32 dz = std::max(z - 2, 0); dz <= std::min(z + 2, a.n[2] - 1) && !nearOutside;
                     ++dz)
                    for (i32 dy = std::max(y - 2, 0);
                         dy <= std::min(y + 2, a.n[1] - 1) && !nearOutside; ++dy)
                        for (i32 dx = std::max(x - 2, 0); dx <= std::min(x + 2, a.n[0] - 1); ++dx)
                            if (b.value[a.Index(dx, dy, dz)] > level) {
                                nearOutside = true;
                                break;
                            }
                if (nearOutside) filtered[i] = 0;
            }
    a.value = std::move(filtered);
    b = SurfGrid();
    if (TriangulateSurfGrid(layer, a) != 0) return 1;
    // The groove volumes are the outside of this contour: turn the mesh inside out.
    LayerRecord &L = PDB[layer];
    for (u32 v = 0; L.surfVertices && v < L.nbSurfaceVertices; ++v) {
        SurfaceVertex &V = L.surfVertices[v];
        V.nx = -V.nx;
        V.ny = -V.ny;
        V.nz = -V.nz;
    }
    for (u32 t = 0; L.surfTriangles && t < L.nbSurfaceTriangles; ++t)
        std::swap(L.surfTriangles[t].v[1], L.surfTriangles[t].v[2]);
    return 0;
}

void DoDetectGroove(i16 layer, f32 probe) {
    ComputeGrooves(layer, probe, 1);
}

} // namespace ormex
