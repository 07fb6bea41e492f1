// Contact surfaces: the parts of two layers' surfaces that touch each other, and the
// classes of one layer's triangles against another layer (the overlap score).
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "core/alerts.h"
#include "maps/surface.h"
#include "model/bbox.h"
#include "model/geometry.h"
#include "model/pdb_support.h"
#include "model/records.h"
#include "model/selection.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// A vertex position in the frame the atoms are in (the layer's move applied).
void WorldPoint(const LayerRecord &L, const SurfaceVertex &V, f64 *out) {
    if (L.flags & kLayerMoved)
        transformFPoint(out, V.x, V.y, V.z, L.moveMatrix);
    else {
        out[0] = V.x;
        out[1] = V.y;
        out[2] = V.z;
    }
}

bool ValidTriangle(const LayerRecord &L, const SurfaceTriangle &T) {
    return T.v[0] < L.nbSurfaceVertices && T.v[1] < L.nbSurfaceVertices &&
           T.v[2] < L.nbSurfaceVertices;
}

u64 CellKey(f64 x, f64 y, f64 z, f64 cell) {
    const i64 cx = static_cast<i64>(std::floor(x / cell)),
              cy = static_cast<i64>(std::floor(y / cell)),
              cz = static_cast<i64>(std::floor(z / cell));
    return (static_cast<u64>(cx & 0x1FFFFF) << 42) | (static_cast<u64>(cy & 0x1FFFFF) << 21) |
           static_cast<u64>(cz & 0x1FFFFF);
}

} // namespace

void ComputeSurfaceContact(i16 layer, u16 last) {
    if (!LayerInStack(layer)) return;
    LayerRecord &L = PDB[layer];
    if (!AllocSurfacePieces(layer, last)) return;
    ColorSurfaceByCavity(layer);
    ComputeSurfaceVolume(layer);
    for (u32 k = 0; k <= L.nbSurfacePieces; ++k) {
        L.surfPieces[k].volume = 0;
        if (k <= 3) {
            L.surfPieces[k].displayRow = static_cast<u16>(k);
            L.surfPieces[k].flags |= 1;
        }
    }
}

void SelectContactSurface(i16 first, i16 second) {
    if (!LayerInStack(first) || !LayerInStack(second) || first == second) return;
    LayerRecord &A = PDB[first], &B = PDB[second];
    const u8 savedAll = gLastGetRealActForAllLayers;
    const f64 savedRadius = gViewSphereRadius;
    const i16 savedButton = gLastGetRealButtonState;
    SaveSelection(first);
    SaveSelection(second);
    SelectNone(first, first);
    // The groups of the two layers in contact (5 A), selected alone.
    const i16 savedCurrent = currentControlLayer;
    currentControlLayer = second;
    gLastGetRealActForAllLayers = 0;
    gLastGetRealButtonState = 2;
    gViewSphereRadius = 5.0;
    DoSelectClose2OtherLayer(0);
    currentControlLayer = savedCurrent;

    for (u32 t = 0; A.surfTriangles && t < A.nbSurfaceTriangles; ++t)
        A.surfTriangles[t].piece = 0;
    for (u32 t = 0; B.surfTriangles && t < B.nbSurfaceTriangles; ++t)
        B.surfTriangles[t].piece = 0;

    if (A.surfVertices && B.surfVertices) {
        // The second layer's vertices by 0.8 A cell, and the triangles of each vertex.
        constexpr f64 kTouch = 0.8;
        std::unordered_multimap<u64, u32> cells;
        std::vector<std::array<f64, 3>> bw(B.nbSurfaceVertices);
        for (u32 v = 0; v < B.nbSurfaceVertices; ++v) {
            WorldPoint(B, B.surfVertices[v], bw[v].data());
            cells.emplace(CellKey(bw[v][0], bw[v][1], bw[v][2], kTouch), v);
        }
        std::vector<u32> start(B.nbSurfaceVertices + 1, 0), tris;
        for (u32 t = 0; t < B.nbSurfaceTriangles; ++t)
            if (ValidTriangle(B, B.surfTriangles[t]))
                for (const u32 v : B.surfTriangles[t].v)
                    ++start[v + 1];
        for (u32 v = 0; v < B.nbSurfaceVertices; ++v)
            start[v + 1] += start[v];
        tris.resize(start.back());
        {
            std::vector<u32> fill(start.begin(), start.end() - 1);
            for (u32 t = 0; t < B.nbSurfaceTriangles; ++t)
                if (ValidTriangle(B, B.surfTriangles[t]))
                    for (const u32 v : B.surfTriangles[t].v)
                        tris[fill[v]++] = t;
        }
        SetCursorShape(kWatchCursor);
        ProgressGuard progress;
        const u32 began = TickCount();
        u32 last = began;
        for (u32 t = 0; t < A.nbSurfaceTriangles; ++t) {
            const SurfaceTriangle &T = A.surfTriangles[t];
            if (!ValidTriangle(A, T)) continue;
            bool selected = false;
            for (const u32 v : T.v) {
                const u16 g = A.surfVertices[v].group;
                selected = selected ||
                           (g < A.nbGroups && A.groups[g] && (A.groups[g]->flags & kGroupSelected));
            }
            if (!selected) continue;
            f64 tw[3][3], c[3] = {0, 0, 0};
            for (int k = 0; k < 3; ++k) {
                WorldPoint(A, A.surfVertices[T.v[k]], tw[k]);
                for (int j = 0; j < 3; ++j)
                    c[j] += tw[k][j] * 0.333333333;
            }
            // The selected groups of the second layer with an atom within 2.5 A of c.
            for (u16 g = 0; g < B.nbGroups; ++g) {
                GroupRecord *G = B.groups[g];
                if (!G) continue;
                G->flags &= ~static_cast<u32>(kGroupScratch);
                if (!(G->flags & kGroupSelected)) continue;
                for (u16 a = 0; a < G->atomCount; ++a) {
                    const f64 *p = G->coords()[a];
                    if (IsUndefinedCoord(p)) continue;
                    const f64 dx = p[0] - c[0], dy = p[1] - c[1], dz = p[2] - c[2];
                    if (dx * dx + dy * dy + dz * dz < 6.25) {
                        G->flags |= kGroupScratch;
                        break;
                    }
                }
            }
            for (const auto &q : tw) {
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dz = -1; dz <= 1; ++dz) {
                            const auto range =
                                cells.equal_range(CellKey(q[0] + dx * kTouch, q[1] + dy * kTouch,
                                                          q[2] + dz * kTouch, kTouch));
                            for (auto it = range.first; it != range.second; ++it) {
                                const u32 v = it->second;
                                const u16 g = B.surfVertices[v].group;
                                if (g >= B.nbGroups || !B.groups[g] ||
                                    !(B.groups[g]->flags & kGroupScratch))
                                    continue;
                                const f64 ex = bw[v][0] - q[0], ey = bw[v][1] - q[1],
                                          ez = bw[v][2] - q[2];
                                if (ex * ex + ey * ey + ez * ez >= kTouch * kTouch) continue;
                                A.surfTriangles[t].piece = 1;
                                for (u32 k = start[v]; k < start[v + 1]; ++k)
                                    B.surfTriangles[tris[k]].piece = 1;
                            }
                        }
            }
            if (TickCount() - began >= 120 && TickCount() - last >= 30) {
                last = TickCount();
                if (DoProgressDlog(32, A.nbSurfaceTriangles, t) == 1) break;
            }
        }
        progress.Close();
        SetCursorShape(kArrowCursor);
        for (u16 g = 0; g < B.nbGroups; ++g)
            if (B.groups[g]) B.groups[g]->flags &= ~static_cast<u32>(kGroupScratch);
    }
    RestoreSelection(first);
    RestoreSelection(second);
    gLastGetRealActForAllLayers = savedAll;
    gViewSphereRadius = savedRadius;
    gLastGetRealButtonState = savedButton;
    ComputeSurfaceContact(first, 1);
    ComputeSurfaceContact(second, 1);
}

} // namespace ormex
