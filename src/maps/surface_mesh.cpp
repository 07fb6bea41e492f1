// Contouring of a surface grid into the layer's triangle mesh (stage 2 of a molecular
// surface) and the surface command.
//
// Each grid cube is cut into six tetrahedra around its main diagonal (the same cut in every
// cube, so neighbouring cubes share their face diagonals) and the level set is linear in
// each tetrahedron. A point counts as inside when its value is below the level, outside
// otherwise, so no vertex lies exactly on the level: every triangle edge is shared by
// exactly two triangles and the mesh is closed whenever the grid border is outside.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/alerts.h"
#include "core/progress.h"
#include "maps/maps.h"
#include "maps/surface.h"
#include "model/layers.h"
#include "model/records.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// The six tetrahedra of a cube: corners as bit masks (x 1, y 2, z 4), each a chain
// 0 < a < a|b < 7.
constexpr u8 kTets[6][4] = {{0, 1, 3, 7}, {0, 1, 5, 7}, {0, 2, 3, 7},
                            {0, 2, 6, 7}, {0, 4, 5, 7}, {0, 4, 6, 7}};

// The vertex's normal: (x, y, z) scaled to unit length (none when it has no length).
void SetUnitNormal(SurfaceVertex &V, f64 x, f64 y, f64 z) {
    const f64 len = std::sqrt(x * x + y * y + z * z);
    V.nx = V.ny = V.nz = 0;
    if (len > 0) {
        V.nx = static_cast<f32>(x / len);
        V.ny = static_cast<f32>(y / len);
        V.nz = static_cast<f32>(z / len);
    }
}

// About how many vertices the contour of the grid has, from the grid edges along x that
// cross the level (one pass over the values): a surface of area A crosses A |d| / (2 s^3)
// edges of each of the seven directions d of the cut on average over its orientations, so
// (3 + 3 sqrt 2 + sqrt 3), about 9, times the edges along x. The mesh's arrays are sized once
// for that and a little more (a closed mesh has about twice as many triangles as vertices);
// a surface turned so that few of its crossings lie along x grows them.
std::size_t EstimatedVertices(const SurfGrid &g) {
    std::size_t crossings = 0;
    if (g.value.size() != g.Points()) return 64;
    const f32 *v = g.value.data();
    const std::size_t rows = static_cast<std::size_t>(g.n[1]) * g.n[2];
    for (std::size_t r = 0; r < rows; ++r, v += g.n[0])
        for (i32 x = 0; x + 1 < g.n[0]; ++x)
            crossings += (v[x] < g.level) != (v[x + 1] < g.level);
    return crossings * 10 + 64;
}

struct MeshBuilder {
    const SurfGrid &g;
    MallocArray<SurfaceVertex> verts; // with their unit normals
    MallocArray<SurfaceTriangle> tris;
    // The vertex made on each edge, by the edge's lower corner and direction (1 .. 7, the
    // corner bits it adds; 7 entries a corner). The cubes of layer z only reach corners of layers z
    // and z + 1, so two layers of corners are kept, layer k in slot k % 2; a slot is emptied (the
    // entries set in it, from the list of them) before the cubes of the layer it takes
    // next. kNone: no vertex yet.
    static constexpr u32 kNone = 0xFFFFFFFFu;
    std::vector<u32> edgeVertex[2];
    std::vector<u32> setInSlot[2];

    explicit MeshBuilder(const SurfGrid &grid) : g(grid) {
        const std::size_t layer = static_cast<std::size_t>(g.n[0]) * g.n[1] * 7;
        for (int k = 0; k < 2; ++k)
            edgeVertex[k].assign(layer, kNone);
        const std::size_t vertices = EstimatedVertices(g);
        verts.reserve(vertices);
        tris.reserve(2 * vertices);
    }

    // Before the cubes of layer z: the slot of corner layer z + 1 forgets layer z - 1.
    void StartLayer(i32 z) {
        const int slot = (z + 1) & 1;
        for (const u32 at : setInSlot[slot])
            edgeVertex[slot][at] = kNone;
        setInSlot[slot].clear();
    }

    // Central differences of the grid values at a point (one-sided at the border).
    void Gradient(i32 x, i32 y, i32 z, f64 *out) const {
        const i32 at[3] = {x, y, z};
        for (int k = 0; k < 3; ++k) {
            i32 lo[3] = {x, y, z}, hi[3] = {x, y, z};
            if (at[k] > 0) --lo[k];
            if (at[k] + 1 < g.n[k]) ++hi[k];
            const f64 span = hi[k] - lo[k];
            out[k] = span > 0 ? (static_cast<f64>(g.value[g.Index(hi[0], hi[1], hi[2])]) -
                                 g.value[g.Index(lo[0], lo[1], lo[2])]) /
                                    span
                              : 0.0;
        }
    }

    // The vertex on the edge from corner lo to corner hi (hi's bits contain lo's) of the
    // cube at (x, y, z).
    u32 EdgeVertex(i32 x, i32 y, i32 z, u8 lo, u8 hi) {
        const i32 bx = x + (lo & 1), by = y + ((lo >> 1) & 1), bz = z + ((lo >> 2) & 1);
        const u8 dir = static_cast<u8>(hi & ~lo);
        const std::size_t base = g.Index(bx, by, bz);
        const int slot = bz & 1;
        const u32 at = static_cast<u32>((static_cast<std::size_t>(by) * g.n[0] + bx) * 7 + dir - 1);
        u32 &known = edgeVertex[slot][at];
        if (known != kNone) return known;
        const i32 ox = bx + (dir & 1), oy = by + ((dir >> 1) & 1), oz = bz + ((dir >> 2) & 1);
        const std::size_t other = g.Index(ox, oy, oz);
        const f32 v0 = g.value[base], v1 = g.value[other];
        f32 t = (g.level - v0) / (v1 - v0);
        if (!(t >= 0)) t = 0;
        if (t > 1) t = 1;
        SurfaceVertex v{};
        const f32 s = g.spacing;
        v.x = (g.first[0] + bx + t * (ox - bx)) * s;
        v.y = (g.first[1] + by + t * (oy - by)) * s;
        v.z = (g.first[2] + bz + t * (oz - bz)) * s;
        // Normal: the gradient of the grid, interpolated along the edge, at unit length.
        f64 g0[3], g1[3];
        Gradient(bx, by, bz, g0);
        Gradient(ox, oy, oz, g1);
        SetUnitNormal(v, (1 - t) * g0[0] + t * g1[0], (1 - t) * g0[1] + t * g1[1],
                      (1 - t) * g0[2] + t * g1[2]);
        const SurfOwner &o = g.owner.empty() ? SurfOwner{0, 0} : g.owner[t < 0.5f ? base : other];
        v.group = o.group;
        v.atom = o.atom;
        const u32 id = static_cast<u32>(verts.size());
        verts.push_back(v);
        known = id;
        setInSlot[slot].push_back(at);
        return id;
    }

    // One triangle, turned so that its normal points from the inside corners (centroid ci)
    // to the outside ones (centroid co). The turn is decided on the midpoints of the three
    // cube edges (ma, mb, mc, cube units), which never coincide, so triangles that shrink to
    // a point or a line where the grid meets the level exactly still turn like their
    // neighbours.
    void Triangle(u32 a, u32 b, u32 c, const f64 *ma, const f64 *mb, const f64 *mc, const f64 *ci,
                  const f64 *co) {
        const f64 u[3] = {mb[0] - ma[0], mb[1] - ma[1], mb[2] - ma[2]};
        const f64 w[3] = {mc[0] - ma[0], mc[1] - ma[1], mc[2] - ma[2]};
        const f64 n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                          u[0] * w[1] - u[1] * w[0]};
        const f64 dir = (co[0] - ci[0]) * n[0] + (co[1] - ci[1]) * n[1] + (co[2] - ci[2]) * n[2];
        if (dir < 0) std::swap(b, c);
        tris.push_back(SurfaceTriangle{{a, b, c}, 0});
    }

    void Cube(i32 x, i32 y, i32 z) {
        f32 val[8];
        bool in[8];
        int nbIn = 0;
        for (u8 c = 0; c < 8; ++c) {
            val[c] = g.value[g.Index(x + (c & 1), y + ((c >> 1) & 1), z + ((c >> 2) & 1))];
            in[c] = val[c] < g.level;
            nbIn += in[c];
        }
        if (nbIn == 0 || nbIn == 8) return;
        for (const auto &tet : kTets) {
            u8 ins[4], outs[4];
            int ni = 0, no = 0;
            for (const u8 c : tet)
                (in[c] ? ins[ni++] : outs[no++]) = c;
            if (ni == 0 || no == 0) continue;
            f64 ci[3] = {0, 0, 0}, co[3] = {0, 0, 0};
            for (int i = 0; i < ni; ++i)
                for (int k = 0; k < 3; ++k)
                    ci[k] += ((ins[i] >> k) & 1) / static_cast<f64>(ni);
            for (int i = 0; i < no; ++i)
                for (int k = 0; k < 3; ++k)
                    co[k] += ((outs[i] >> k) & 1) / static_cast<f64>(no);
            struct End {
                u32 v;
                f64 mid[3];
            };
            auto edge = [&](u8 p, u8 q) {
                End e;
                // In a tetrahedron of the cut, of two corners one's bits contain the other's.
                e.v = (p & q) == p ? EdgeVertex(x, y, z, p, q) : EdgeVertex(x, y, z, q, p);
                for (int k = 0; k < 3; ++k)
                    e.mid[k] = 0.5 * (((p >> k) & 1) + ((q >> k) & 1));
                return e;
            };
            auto tri = [&](const End &a, const End &b, const End &c) {
                Triangle(a.v, b.v, c.v, a.mid, b.mid, c.mid, ci, co);
            };
            if (ni == 1 || no == 1) {
                const u8 apex = ni == 1 ? ins[0] : outs[0];
                const u8 *rest = ni == 1 ? outs : ins;
                tri(edge(apex, rest[0]), edge(apex, rest[1]), edge(apex, rest[2]));
            } else {
                const End v00 = edge(ins[0], outs[0]), v01 = edge(ins[0], outs[1]);
                const End v11 = edge(ins[1], outs[1]), v10 = edge(ins[1], outs[0]);
                tri(v00, v01, v11);
                tri(v00, v11, v10);
            }
        }
    }
};

} // namespace

u32 InstallSurfaceMesh(i16 layer, MallocArray<SurfaceVertex> &meshVerts,
                       const MallocArray<f64> &normals, MallocArray<SurfaceTriangle> &meshTris) {
    if (!LayerInStack(layer)) return 1;
    LayerRecord &L = PDB[layer];
    const std::size_t nbVerts = meshVerts.size();
    try {
        if (!normals.empty())
            for (std::size_t v = 0; v < nbVerts; ++v) {
                const f64 *n = &normals[3 * v];
                SetUnitNormal(meshVerts[v], n[0], n[1], n[2]);
            }
        // Vertices ordered by group, each group's in the order met, and the triangles
        // renumbered: both where they lie, and both blocks become the layer's.
        std::vector<u32> start(static_cast<std::size_t>(L.nbGroups) + 1, 0);
        for (const SurfaceVertex &V : meshVerts)
            if (V.group < L.nbGroups) ++start[V.group + 1];
        for (std::size_t g = 0; g < L.nbGroups; ++g)
            start[g + 1] += start[g];
        std::vector<u32> where(nbVerts);
        for (std::size_t v = 0; v < nbVerts; ++v) {
            const u16 gi = meshVerts[v].group < L.nbGroups ? meshVerts[v].group : 0;
            where[v] = start[gi]++;
        }
        for (SurfaceTriangle &T : meshTris)
            for (u32 &i : T.v)
                i = where[i];
        // Each cycle of the permutation in turn: the vertex at v goes to where[v], which
        // then holds its own vertex (where[k] == k).
        for (u32 v = 0; v < nbVerts; ++v)
            while (where[v] != v) {
                const u32 to = where[v];
                std::swap(meshVerts[v], meshVerts[to]);
                std::swap(where[v], where[to]);
            }
    } catch (const std::bad_alloc &) {
        ShowMessage("not enough memory for vertices", 0);
        return 1;
    }
    for (u16 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g]) L.groups[g]->flags &= ~static_cast<u32>(kGroupSurface);
    for (const SurfaceVertex &V : meshVerts)
        if (V.group < L.nbGroups && L.groups[V.group]) L.groups[V.group]->flags |= kGroupSurface;
    if (meshVerts.empty() || meshTris.empty()) return 0; // no surface
    L.nbSurfaceVertices = static_cast<u32>(nbVerts);
    L.nbSurfaceTriangles = static_cast<u32>(meshTris.size());
    L.surfVertices = meshVerts.Release();
    L.surfTriangles = meshTris.Release();
    return 0;
}

u32 TriangulateSurfGrid(i16 layer, const SurfGrid &grid) {
    if (!LayerInStack(layer)) return 1;
    DestroySurface(layer);
    try {
        MeshBuilder mb(grid);
        // A step of the surface command (whose grid had the window): a quit signal stops it.
        LongJob job(23, LongJob::kSilent);
        if (grid.Points() && grid.value.size() == grid.Points())
            for (i32 z = 0; z + 1 < grid.n[2]; ++z) {
                if (job.Cancelled(grid.n[2], z)) return 1;
                mb.StartLayer(z);
                for (i32 y = 0; y + 1 < grid.n[1]; ++y)
                    for (i32 x = 0; x + 1 < grid.n[0]; ++x)
                        mb.Cube(x, y, z);
            }
        return InstallSurfaceMesh(layer, mb.verts, MallocArray<f64>(), mb.tris);
    } catch (const std::bad_alloc &) {
        ShowMessage("not enough memory for vertices", 0);
        return 1;
    }
}

i16 ComputeMolecularSurface(i16 layer, u8 showProgress, i16 quality, bool excludeSelection) {
    SurfGrid grid;
    const i16 status = ComputeMolecularSurf(
        layer, showProgress, SurfPresetFor(quality, kStandardProbe), excludeSelection, grid);
    if (status == 0 && TriangulateSurfGrid(layer, grid) != 0 && QuitSignalPending()) return 1;
    return status;
}

i16 ComputeMolecularSurface(i16 layer, u8 showProgress) {
    return ComputeMolecularSurface(layer, showProgress, gSurfQuality,
                                   gSurfaceExcludeSelection != 0);
}

ScratchMapSlots::ScratchMapSlots(u16 count)
    : first_(ReserveScratchMapSlots(count)), count_(count) {}

ScratchMapSlots::~ScratchMapSlots() {
    if (first_ >= 0) ReleaseScratchMapSlots(first_, count_);
}

SurfaceCommandResult DoComputeSurface(i16 layer, u8 showProgress) {
    if (!LayerHasGroups(layer)) return SurfaceCommandResult::kFailed;
    const ScratchMapSlots scratch(1);
    if (!scratch.Held()) return SurfaceCommandResult::kFailed;
    if (ComputeMolecularSurface(layer, showProgress) != 0 || QuitSignalPending())
        return SurfaceCommandResult::kFailed;
    if (!PDB[layer].surfVertices) return SurfaceCommandResult::kColouredByAtom; // empty
    if (gSurfInitialColor == 0) {
        if (DoDetectCavities(layer) == 0) return SurfaceCommandResult::kPieces;
        ColorSurfaceByAtom(layer);
        return SurfaceCommandResult::kColouredByAtom;
    }
    if (gSurfInitialColor == 2) {
        if (gPotentialMethod != 1) return SurfaceCommandResult::kPotential;
        ShowMessage("Your settings require Poisson-Boltzmann, please use the Compute "
                    "Electrostatic Potential from the Tools menu.",
                    0);
    }
    ColorSurfaceByAtom(layer);
    return SurfaceCommandResult::kColouredByAtom;
}

} // namespace ormex
