// Contact surfaces: the parts of two layers' surfaces that touch each other, and the
// classes of one layer's triangles against another layer (the overlap score).
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "core/alerts.h"
#include "core/progress.h"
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

// Vertex indexes are unsigned, so the upper bound is the one test needed. Code that looks up
// surfVertices through a triangle's v must pass this test first, as CentreAndNormal and the loops
// below index without checking.
bool ValidTriangle(const LayerRecord &L, const SurfaceTriangle &T) {
    return T.v[0] < L.nbSurfaceVertices && T.v[1] < L.nbSurfaceVertices &&
           T.v[2] < L.nbSurfaceVertices;
}

// Floor, not a plain cast, keeps the cells on both sides of zero apart: with a cell of 0.8, x =
// -0.3 falls in cell -1 and x = 0.3 in cell 0, where truncation would put both in 0.
u64 CellKey(f64 x, f64 y, f64 z, f64 cell) {
    const i64 cx = static_cast<i64>(std::floor(x / cell)),
              cy = static_cast<i64>(std::floor(y / cell)),
              cz = static_cast<i64>(std::floor(z / cell));
    // Each axis keeps its low 21 bits: x in bits 42 to 62, y in 21 to 41, z in 0 to 20. Cells 2^21
    // apart on an axis share a key, so a key match is a candidate and the caller still has to
    // measure the distance.
    return (static_cast<u64>(cx & 0x1FFFFF) << 42) | (static_cast<u64>(cy & 0x1FFFFF) << 21) |
           static_cast<u64>(cz & 0x1FFFFF);
}

} // namespace

// Turns the piece numbers already written in the layer's triangles into pieces with areas. The
// caller sets every triangle's piece first and passes the highest number it uses: 1 from
// SelectContactSurface, 3 from QuantifySurfaceOverlap.
void ComputeSurfaceContact(i16 layer, u16 last) {
    if (!LayerInStack(layer)) return;
    LayerRecord &L = PDB[layer];
    if (!AllocSurfacePieces(layer, last)) return;
    ColorSurfaceByCavity(layer);
    ComputeSurfaceVolume(layer);
    // nbSurfacePieces is the highest piece index, not a count, hence the <= here.
    for (u32 k = 0; k <= L.nbSurfacePieces; ++k) {
        // Cleared after ComputeSurfaceVolume has run, so no volume from it remains. A piece here
        // is a class of triangles and need not enclose a space.
        L.surfPieces[k].volume = 0;
        if (k <= 3) {
            L.surfPieces[k].displayRow = static_cast<u16>(k);
            L.surfPieces[k].flags |= 1;
        }
    }
}

// Marks the touching triangles of both layers with piece 1 and the others with 0. The selection
// serves as working state in between, so both layers' selections are saved first and restored
// before the pieces are built.
void SelectContactSurface(i16 first, i16 second) {
    if (!LayerInStack(first) || !LayerInStack(second) || first == second) return;
    LayerRecord &A = PDB[first], &B = PDB[second];
    SaveSelection(first);
    SaveSelection(second);
    SelectNone(first, first);
    // The groups of the two layers in contact (5 A), selected alone.
    SelectClose2OtherLayer({2, false, 5.0, second});

    // Marks of an earlier call must go before new ones are set, because the search below writes 1
    // and never 0.
    for (u32 t = 0; A.surfTriangles && t < A.nbSurfaceTriangles; ++t)
        A.surfTriangles[t].piece = 0;
    for (u32 t = 0; B.surfTriangles && t < B.nbSurfaceTriangles; ++t)
        B.surfTriangles[t].piece = 0;

    if (A.surfVertices && B.surfVertices) {
        // The second layer's vertices by 0.8 A cell, and the triangles of each vertex.
        constexpr f64 kTouch = 0.8;
        // The cell is as wide as the touch distance, so a vertex within 0.8 A of a point lies in
        // the point's own cell or one next to it, and 27 cells cover the search.
        std::unordered_multimap<u64, u32> cells;
        std::vector<std::array<f64, 3>> bw(B.nbSurfaceVertices);
        for (u32 v = 0; v < B.nbSurfaceVertices; ++v) {
            WorldPoint(B, B.surfVertices[v], bw[v].data());
            cells.emplace(CellKey(bw[v][0], bw[v][1], bw[v][2], kTouch), v);
        }
        // The triangles of vertex v will be tris[start[v]] up to, not including, tris[start[v +
        // 1]]. Counts are stored one place up so that the running sum turns them into starts:
        // vertices 0 and 1 with 2 and 3 triangles give 0, 2, 5.
        std::vector<u32> start(B.nbSurfaceVertices + 1, 0), tris;
        for (u32 t = 0; t < B.nbSurfaceTriangles; ++t)
            if (ValidTriangle(B, B.surfTriangles[t]))
                for (const u32 v : B.surfTriangles[t].v)
                    ++start[v + 1];
        for (u32 v = 0; v < B.nbSurfaceVertices; ++v)
            start[v + 1] += start[v];
        tris.resize(start.back());
        {
            // A copy of the starts serves as write positions, since start itself is needed
            // unchanged later. This pass must skip the same triangles as the counting pass, or a
            // list would run into its neighbour.
            std::vector<u32> fill(start.begin(), start.end() - 1);
            for (u32 t = 0; t < B.nbSurfaceTriangles; ++t)
                if (ValidTriangle(B, B.surfTriangles[t]))
                    for (const u32 v : B.surfTriangles[t].v)
                        tris[fill[v]++] = t;
        }
        SetCursorShape(kWatchCursor);
        LongJob job(32);
        for (u32 t = 0; t < A.nbSurfaceTriangles; ++t) {
            const SurfaceTriangle &T = A.surfTriangles[t];
            if (!ValidTriangle(A, T)) continue;
            bool selected = false;
            for (const u32 v : T.v) {
                // One vertex whose group is selected is enough to let the triangle in. This relies
                // on the group numbers stored in the vertices, so the surface must have its parent
                // atoms assigned.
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
                // The scratch flag belongs to the current triangle alone. It is cleared ahead of
                // the selection test, so a group near the previous triangle does not count for
                // this one.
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
                                // Neighbouring cells reach further than 0.8 A, so the true
                                // distance decides. Offsets of 0.5 on each axis give 0.75, above
                                // 0.64, and the vertex is passed over.
                                const f64 ex = bw[v][0] - q[0], ey = bw[v][1] - q[1],
                                          ez = bw[v][2] - q[2];
                                if (ex * ex + ey * ey + ez * ez >= kTouch * kTouch) continue;
                                A.surfTriangles[t].piece = 1;
                                // The two layers are marked differently: in the first just the
                                // triangle being tested, in the second every valid triangle around
                                // the touching vertex.
                                for (u32 k = start[v]; k < start[v + 1]; ++k)
                                    B.surfTriangles[tris[k]].piece = 1;
                            }
                        }
            }
            // A cancelled search keeps the marks made so far and still goes through the clean-up
            // below, which clears the scratch flags and restores the selections.
            if (job.Cancelled(A.nbSurfaceTriangles, t)) break;
        }
        job.End();
        SetCursorShape(kArrowCursor);
        for (u16 g = 0; g < B.nbGroups; ++g)
            if (B.groups[g]) B.groups[g]->flags &= ~static_cast<u32>(kGroupScratch);
    }
    RestoreSelection(first);
    RestoreSelection(second);
    ComputeSurfaceContact(first, 1);
    ComputeSurfaceContact(second, 1);
}

namespace {

// The first letter of the element of a vertex's atom; for a hydrogen, the letter of the atom
// it is bonded to inside its group (the first such bond), or 'H' when there is none.
char VertexElementLetter(const LayerRecord &L, const SurfaceVertex &V) {
    // Without a known group and atom the result is 0, which GetMajorityTriangleAtmTypes compares
    // like any other letter.
    if (V.group >= L.nbGroups || !L.groups[V.group] || !L.atoms || !L.atoms[V.group] ||
        V.atom >= AtomsOf(*L.groups[V.group]))
        return 0;
    const GroupRecord &G = *L.groups[V.group];
    auto letter = [&](u16 atom) {
        const u16 e = L.atoms[V.group][atom].element;
        return e < kNbElements ? periodicTable[e].symbol[0] : '\0';
    };
    const char own = letter(V.atom);
    if (own != 'H') return own;
    for (u16 b = 0; G.bonds && b < G.bondCount; ++b) {
        const BondRecord &B = G.bonds[b];
        if (B.partnerGroup != V.group) continue;
        // 0xFFFF stands for a bond that does not involve this atom, or that joins it to itself. It
        // fails the range test below and the search goes on.
        u16 other = 0xFFFF;
        if (B.atom == V.atom && B.partnerAtom != V.atom) other = B.partnerAtom;
        if (B.partnerAtom == V.atom && B.atom != V.atom) other = B.atom;
        if (other < AtomsOf(G)) return letter(other);
    }
    return own;
}

// The centre of a triangle and the mean of its vertex normals, in the atoms' frame.
void CentreAndNormal(const LayerRecord &L, const SurfaceTriangle &T, f64 *c, f64 *n) {
    for (int k = 0; k < 3; ++k)
        c[k] = n[k] = 0;
    for (const u32 v : T.v) {
        const SurfaceVertex &V = L.surfVertices[v];
        f64 p[3], m[3] = {V.nx, V.ny, V.nz};
        WorldPoint(L, V, p);
        // A normal is a direction, so it goes through its own transform and not through the one
        // for points.
        if (L.flags & kLayerMoved) transformFNormal(m, V.nx, V.ny, V.nz, L.moveMatrix);
        for (int k = 0; k < 3; ++k) {
            c[k] += p[k] * 0.333333333;
            n[k] += m[k] / 3;
        }
    }
}

} // namespace

// Gives the letter that at least two of the three vertices share, or 0 when they all differ or the
// triangle is invalid. C, O, C gives 'C'; C, O, N gives 0.
i8 GetMajorityTriangleAtmTypes(i16 layer, u32 triangle) {
    if (!LayerInStack(layer)) return 0;
    const LayerRecord &L = PDB[layer];
    if (!L.surfTriangles || triangle >= L.nbSurfaceTriangles ||
        !ValidTriangle(L, L.surfTriangles[triangle]))
        return 0;
    const u32 *v = L.surfTriangles[triangle].v;
    const char e1 = VertexElementLetter(L, L.surfVertices[v[0]]),
               e2 = VertexElementLetter(L, L.surfVertices[v[1]]),
               e3 = VertexElementLetter(L, L.surfVertices[v[2]]);
    if (e1 == e2 || e1 == e3) return static_cast<i8>(e1);
    if (e2 == e3) return static_cast<i8>(e2);
    return 0;
}

// Sorts the first layer's triangles into four pieces by what the second layer has nearby: 1 for a
// close triangle facing the same way with the same majority letter, 3 for the same with another
// letter, 2 for a near atom but no close triangle, 0 for the rest. The score comes from the areas
// of these pieces, and the first layer's old piece numbers are lost.
f32 QuantifySurfaceOverlap(i16 first, i16 second) {
    if (!LayerInStack(first) || !LayerInStack(second)) return 0;
    LayerRecord &A = PDB[first];
    const LayerRecord &B = PDB[second];
    if (!A.surfTriangles || !A.surfVertices) return 0;
    SetCursorShape(kWatchCursor);
    // The second layer's triangles by the groups of their vertices, with their centres and
    // mean normals in the atoms' frame.
    std::vector<std::array<f64, 3>> bc(B.nbSurfaceTriangles), bn(B.nbSurfaceTriangles);
    std::vector<std::vector<u32>> byGroup(B.nbGroups);
    for (u32 u = 0; B.surfTriangles && u < B.nbSurfaceTriangles; ++u) {
        const SurfaceTriangle &U = B.surfTriangles[u];
        if (!ValidTriangle(B, U)) continue;
        CentreAndNormal(B, U, bc[u].data(), bn[u].data());
        for (const u32 v : U.v) {
            const u16 g = B.surfVertices[v].group;
            // Triangles arrive in rising order, so a repeat within one group can only be the last
            // entry. Vertices in groups 4, 4 and 7 put the triangle once in list 4 and once in
            // list 7.
            if (g < B.nbGroups && (byGroup[g].empty() || byGroup[g].back() != u))
                byGroup[g].push_back(u);
        }
    }
    for (u32 t = 0; t < A.nbSurfaceTriangles; ++t) {
        SurfaceTriangle &T = A.surfTriangles[t];
        T.piece = 0;
        if (!ValidTriangle(A, T)) continue;
        f64 c[3], n[3];
        CentreAndNormal(A, T, c, n);
        // The group of the second layer with the atom nearest to c.
        f64 best = 1e7;
        i32 group = -1;
        for (u16 g = 0; g < B.nbGroups; ++g) {
            const GroupRecord *G = B.groups[g];
            if (!G) continue;
            for (u16 a = 0; a < G->atomCount; ++a) {
                const f64 *p = G->coords()[a];
                if (IsUndefinedCoord(p)) continue;
                const f64 d = (p[0] - c[0]) * (p[0] - c[0]) + (p[1] - c[1]) * (p[1] - c[1]) +
                              (p[2] - c[2]) * (p[2] - c[2]);
                if (d < best) {
                    best = d;
                    group = g;
                }
            }
        }
        if (group < 0) continue;
        // Its nearest triangle, by centre.
        f64 bestT = 1e7;
        i64 near = -1;
        // The search is limited to triangles that have a vertex in the nearest atom's group, which
        // spares a pass over the whole second surface for each triangle.
        for (const u32 u : byGroup[static_cast<std::size_t>(group)]) {
            const f64 d = (bc[u][0] - c[0]) * (bc[u][0] - c[0]) +
                          (bc[u][1] - c[1]) * (bc[u][1] - c[1]) +
                          (bc[u][2] - c[2]) * (bc[u][2] - c[2]);
            if (d < bestT) {
                bestT = d;
                near = u;
            }
        }
        // Both distances are squares: 0.64 is 0.8 A and the 6.25 further down is 2.5 A. A close
        // triangle that faces the other way leaves the piece at 0, because the continue skips the
        // atom test.
        if (near >= 0 && bestT <= 0.64) {
            const f64 x = n[0] * bn[static_cast<std::size_t>(near)][0] +
                          n[1] * bn[static_cast<std::size_t>(near)][1] +
                          n[2] * bn[static_cast<std::size_t>(near)][2];
            // Rounding can push the product slightly past 1, where acos gives no number, so it is
            // clamped. The limit of 1.57 is just under a right angle. Two triangles without a
            // majority letter both give 0 and count as equal.
            if (std::acos(std::clamp(x, -1.0, 1.0)) < 1.57)
                T.piece = GetMajorityTriangleAtmTypes(first, t) ==
                                  GetMajorityTriangleAtmTypes(second, static_cast<u32>(near))
                              ? 1
                              : 3;
            continue;
        }
        if (best < 6.25) T.piece = 2;
    }
    SetCursorShape(kArrowCursor);
    ComputeSurfaceContact(first, 3);
    // Pieces 0 to 3 are read below, so index 3 must exist.
    if (!A.surfPieces || A.nbSurfacePieces < 3) return 0;
    const f64 a0 = A.surfPieces[0].area, a1 = A.surfPieces[1].area, a2 = A.surfPieces[2].area,
              a3 = A.surfPieces[3].area;
    const f64 tot = a0 + a1 + a2 + a3;
    // Written as a negation so that a total that is not a number also gives 0.
    if (!(tot > 0)) return 0;
    // The covered share times the well-matched share. Areas of 20, 60, 10 and 10 for pieces 0 to 3
    // give (1 - 0.2) * 0.7 = 0.56. Piece 2 lowers the second factor alone, piece 0 lowers both.
    return static_cast<f32>((1 - a0 / tot) * ((a1 + a3) / tot));
}

} // namespace ormex
