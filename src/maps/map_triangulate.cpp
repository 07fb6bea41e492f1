// Tools > Triangulate Current Map: the contours of the current map become the layer's surface,
// so that a map can be shown, measured and saved as a surface (maps/surface.h).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/alerts.h"
#include "maps/contour.h"
#include "maps/crystal.h"
#include "maps/map_draw.h"
#include "maps/maps.h"
#include "maps/surface.h"
#include "model/layers.h"
#include "model/records.h"
#include "platform/platform.h"
#include "settings/colors.h"

namespace ormex {

namespace {

constexpr u16 kNoOwner = 65535;
// Points closer than this (angstrom) are one vertex: neighbouring cubes compute a shared
// edge point from its two ends.
constexpr f64 kSameVertex = 1e-4;

struct Owner {
    u16 group = kNoOwner;
    u16 atom = 0;
};

using CellKey = std::array<i64, 3>;

// Cells by their integer key: an open-addressed table (linear probing, at most half full)
// that gives each key met a dense index, in the order the keys were first met.
class CellIndex {
  public:
    static constexpr u32 kNone = 0xFFFFFFFFu;
    explicit CellIndex(std::size_t expected = 64) { Rehash(Capacity(expected)); }
    // The index of the key, or kNone.
    u32 Find(const CellKey &k) const {
        for (std::size_t i = Hash(k) & mask_;; i = (i + 1) & mask_) {
            const u32 s = slots_[i];
            if (s == kNone) return kNone;
            if (Same(keys_[s], k)) return s;
        }
    }
    // The index of the key, added when new.
    u32 Insert(const CellKey &k) {
        std::size_t i = Hash(k) & mask_;
        for (;; i = (i + 1) & mask_) {
            const u32 s = slots_[i];
            if (s == kNone) break;
            if (Same(keys_[s], k)) return s;
        }
        const u32 id = static_cast<u32>(keys_.size());
        keys_.push_back(k);
        if (2 * keys_.size() > slots_.size())
            Rehash(2 * slots_.size());
        else
            slots_[i] = id;
        return id;
    }
    std::size_t size() const { return keys_.size(); }

  private:
    static bool Same(const CellKey &a, const CellKey &b) {
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
    }
    static std::size_t Capacity(std::size_t n) {
        std::size_t c = 16;
        while (c < 2 * n)
            c *= 2;
        return c;
    }
    static std::size_t Hash(const CellKey &k) {
        u64 h = static_cast<u64>(k[0]) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<u64>(k[1]) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= static_cast<u64>(k[2]) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
    void Rehash(std::size_t capacity) {
        slots_.assign(capacity, kNone);
        mask_ = capacity - 1;
        for (u32 id = 0; id < keys_.size(); ++id) {
            std::size_t i = Hash(keys_[id]) & mask_;
            while (slots_[i] != kNone)
                i = (i + 1) & mask_;
            slots_[i] = id;
        }
    }
    std::vector<CellKey> keys_;
    std::vector<u32> slots_;
    std::size_t mask_ = 0;
};

// The atoms of a layer binned in cubes of kBin angstrom, for the nearest atom of a point.
// Each bin's atoms lie together in one array, in group and atom order.
class AtomBins {
  public:
    static constexpr f64 kBin = 4.0;
    explicit AtomBins(const LayerRecord &L) {
        struct Placed {
            const f64 *p;
            Owner owner;
            u32 bin;
        };
        std::vector<Placed> placed;
        for (u16 g = 0; g < L.nbGroups; ++g) {
            const GroupRecord *G = L.groups[g];
            if (!G) continue;
            for (u16 a = 0; a < G->atomCount; ++a) {
                const f64 *p = G->coords()[a];
                if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
                const CellKey k = Key(p);
                placed.push_back({p, {g, a}, index_.Insert(k)});
                for (int i = 0; i < 3; ++i) {
                    lo_[i] = count_ ? std::min(lo_[i], k[i]) : k[i];
                    hi_[i] = count_ ? std::max(hi_[i], k[i]) : k[i];
                }
                ++count_;
            }
        }
        // A stable counting sort by bin.
        start_.assign(index_.size() + 1, 0);
        for (const Placed &x : placed)
            ++start_[x.bin + 1];
        for (std::size_t b = 0; b < index_.size(); ++b)
            start_[b + 1] += start_[b];
        atoms_.resize(placed.size());
        std::vector<u32> next(start_.begin(), start_.end() - 1);
        for (const Placed &x : placed)
            atoms_[next[x.bin]++] = {x.p, x.owner};
    }
    // The nearest atom (the first met among equals), searching shells of bins outward. Only
    // the part of a shell inside the box of the occupied bins is visited, from the first shell
    // that reaches the box to the last one that holds any of it: a point far from the atoms
    // costs no more than a near one.
    Owner Nearest(const f64 p[3]) const {
        Owner best;
        if (!count_) return best;
        f64 bestD2 = 9e99;
        const CellKey c = Key(p);
        i64 rMin = 0, rMax = 0;
        i64 from[3], to[3]; // the box in offsets from c
        for (int k = 0; k < 3; ++k) {
            from[k] = lo_[k] - c[k];
            to[k] = hi_[k] - c[k];
            rMin = std::max<i64>({rMin, from[k], -to[k]});
            rMax = std::max<i64>({rMax, std::llabs(from[k]), std::llabs(to[k])});
        }
        for (i64 r = rMin; r <= rMax; ++r) {
            for (i64 dx = std::max(-r, from[0]); dx <= std::min(r, to[0]); ++dx)
                for (i64 dy = std::max(-r, from[1]); dy <= std::min(r, to[1]); ++dy) {
                    // On the shell: every dz when dx or dy is at the shell, else its two ends.
                    const bool side = std::llabs(dx) == r || std::llabs(dy) == r;
                    const i64 z0 = std::max(-r, from[2]), z1 = std::min(r, to[2]);
                    auto visit = [&](i64 dz) {
                        const u32 b = index_.Find({c[0] + dx, c[1] + dy, c[2] + dz});
                        if (b == CellIndex::kNone) return;
                        for (u32 i = start_[b]; i < start_[b + 1]; ++i) {
                            const f64 d2 = Dist2(p, atoms_[i].first);
                            if (d2 < bestD2) {
                                bestD2 = d2;
                                best = atoms_[i].second;
                            }
                        }
                    };
                    if (side) {
                        for (i64 dz = z0; dz <= z1; ++dz)
                            visit(dz);
                    } else {
                        if (-r >= z0 && -r <= z1) visit(-r);
                        if (r != 0 && r >= z0 && r <= z1) visit(r);
                    }
                }
            // Every atom of a farther shell lies at least r * kBin away.
            if (best.group != kNoOwner && bestD2 <= (r * kBin) * (r * kBin)) return best;
        }
        return best;
    }

  private:
    static CellKey Key(const f64 *p) {
        return {static_cast<i64>(std::floor(p[0] / kBin)),
                static_cast<i64>(std::floor(p[1] / kBin)),
                static_cast<i64>(std::floor(p[2] / kBin))};
    }
    CellIndex index_;
    std::vector<u32> start_; // bin b's atoms: atoms_[start_[b]] .. atoms_[start_[b + 1] - 1]
    std::vector<std::pair<const f64 *, Owner>> atoms_;
    std::size_t count_ = 0;
    CellKey lo_{}, hi_{}; // the box of the occupied bins
};

struct Collector {
    const MapRecord *map = nullptr;
    const LayerRecord *layer = nullptr;
    const AtomBins *bins = nullptr; // null for a potential map
    f64 inverse[3][3] = {};         // map frame to fractional grid indices
    f64 steps[3][3] = {};           // the single grid steps along a, b and c
    MallocArray<SurfaceVertex> verts;
    MallocArray<f64> normals;
    MallocArray<SurfaceTriangle> tris;
    // Vertices by cell of 10 kSameVertex: each cell's first vertex, then the next vertex of
    // the same cell, in the order they were made.
    CellIndex cells{1 << 14};
    std::vector<u32> cellFirst, cellLast, nextInCell;
    // The owners of the grid points met so far: only the points nearest to a vertex need one.
    std::unordered_map<i64, Owner> owners;

    Owner OwnerAt(const f64 p[3]) {
        const MapRecord &m = *map;
        i64 idx[3];
        for (int k = 0; k < 3; ++k) {
            const f64 f = inverse[k][0] * p[0] + inverse[k][1] * p[1] + inverse[k][2] * p[2];
            idx[k] = std::llround(f);
            idx[k] = std::max<i64>(m.firstIndex[k], std::min<i64>(m.lastIndex[k], idx[k]));
        }
        const i64 at =
            ((idx[2] - m.firstIndex[2]) * m.extent[1] + (idx[1] - m.firstIndex[1])) * m.extent[0] +
            (idx[0] - m.firstIndex[0]);
        if (!bins) return {static_cast<u16>(m.grid[at] <= 0 ? 1 : 0), 0};
        const auto found = owners.find(at);
        if (found != owners.end()) return found->second;
        f64 q[3];
        for (int k = 0; k < 3; ++k)
            q[k] = idx[0] * steps[0][k] + idx[1] * steps[1][k] + idx[2] * steps[2][k];
        if (layer->flags & kLayerMoved) TransformCoord(q, q[0], q[1], q[2], layer->moveMatrix);
        return owners[at] = bins->Nearest(q);
    }

    u32 Vertex(const f64 p[3]) {
        i64 c[3], lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            const f64 f = p[k] / kSameVertex / 10;
            c[k] = static_cast<i64>(std::floor(f));
            // A neighbouring cell (10 kSameVertex wide) can hold a point within kSameVertex
            // only when p lies that close to the side between them (a tenth of the cell, with
            // room for rounding).
            const f64 inside = f - static_cast<f64>(c[k]);
            lo[k] = inside < 0.11 ? -1 : 0;
            hi[k] = inside > 0.89 ? 1 : 0;
        }
        for (i64 dx = lo[0]; dx <= hi[0]; ++dx)
            for (i64 dy = lo[1]; dy <= hi[1]; ++dy)
                for (i64 dz = lo[2]; dz <= hi[2]; ++dz) {
                    const u32 cell = cells.Find({c[0] + dx, c[1] + dy, c[2] + dz});
                    if (cell == CellIndex::kNone) continue;
                    for (u32 v = cellFirst[cell]; v != CellIndex::kNone; v = nextInCell[v]) {
                        const f64 q[3] = {verts[v].x, verts[v].y, verts[v].z};
                        if (Dist2(p, q) < kSameVertex * kSameVertex) return v;
                    }
                }
        SurfaceVertex V{};
        V.x = static_cast<f32>(p[0]);
        V.y = static_cast<f32>(p[1]);
        V.z = static_cast<f32>(p[2]);
        const Owner o = OwnerAt(p);
        V.group = o.group == kNoOwner ? 0 : o.group;
        V.atom = o.atom;
        const u32 id = static_cast<u32>(verts.size());
        verts.push_back(V);
        const f64 zero[3] = {0.0, 0.0, 0.0};
        normals.append(zero, 3);
        nextInCell.push_back(CellIndex::kNone);
        const u32 cell = cells.Insert({c[0], c[1], c[2]});
        if (cell == cellFirst.size()) {
            cellFirst.push_back(id);
            cellLast.push_back(id);
        } else {
            nextInCell[cellLast[cell]] = id;
            cellLast[cell] = id;
        }
        return id;
    }
};

void CollectTriangle(const f64 p0[3], const f64 p1[3], const f64 p2[3], u8 inverse, void *data) {
    auto *c = static_cast<Collector *>(data);
    if (Dist2(p0, p1) == 0 || Dist2(p1, p2) == 0 || Dist2(p2, p0) == 0) return;
    // The vertex order whose right-hand normal points toward the values above the level.
    const f64 *q[3] = {p0, inverse ? p1 : p2, inverse ? p2 : p1};
    const f64 d1[3] = {q[1][0] - q[0][0], q[1][1] - q[0][1], q[1][2] - q[0][2]};
    const f64 d2[3] = {q[2][0] - q[0][0], q[2][1] - q[0][1], q[2][2] - q[0][2]};
    f64 n[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                d1[0] * d2[1] - d1[1] * d2[0]};
    const f64 len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len > 0)
        for (f64 &v : n)
            v /= len;
    SurfaceTriangle T{};
    for (int i = 0; i < 3; ++i) {
        T.v[i] = c->Vertex(q[i]);
        for (int k = 0; k < 3; ++k)
            c->normals[3 * T.v[i] + k] += n[k];
    }
    if (T.v[0] == T.v[1] || T.v[1] == T.v[2] || T.v[2] == T.v[0]) return;
    c->tris.push_back(T);
}

// The inverse of the single grid steps (columns a, b, c of EDMcell).
bool InvertSteps(f64 out[3][3]) {
    const f64 *a = EDMcell[3], *b = EDMcell[1], *c = EDMcell[4];
    const f64 m[3][3] = {{a[0], b[0], c[0]}, {a[1], b[1], c[1]}, {a[2], b[2], c[2]}};
    const f64 det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                    m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                    m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (!(std::fabs(det) > 0)) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            out[i][j] = (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]) / det;
        }
    return true;
}

} // namespace

u32 DoTriangulateMap(i16 layer) {
    if (!LayerHasGroups(layer) || curEmap >= kMaxMaps) return 1;
    MapRecord &m = EMap[curEmap];
    if (!m.grid) {
        ShowMessage("The current map holds no values to triangulate.", 0);
        return 1;
    }
    LayerRecord &L = PDB[layer];
    // Single grid steps for the grid points' positions.
    u8 coarse[3] = {m.coarse[0], m.coarse[1], m.coarse[2]};
    m.coarse[0] = m.coarse[1] = m.coarse[2] = 0;
    SetEDMcell(curEmap);
    Collector c;
    const bool invertible = InvertSteps(c.inverse);
    for (int k = 0; k < 3; ++k) {
        c.steps[0][k] = EDMcell[3][k];
        c.steps[1][k] = EDMcell[1][k];
        c.steps[2][k] = EDMcell[4][k];
    }
    for (int k = 0; k < 3; ++k)
        m.coarse[k] = coarse[k];
    if (!invertible) return 1;
    if (L.groups[0]) L.groups[0]->surfaceColor = Color2Index(m.levelColor[0]);
    if (L.nbGroups > 1 && L.groups[1]) L.groups[1]->surfaceColor = Color2Index(m.levelColor[1]);
    DestroySurface(layer);
    std::unique_ptr<AtomBins> bins;
    if (m.potentialKind == 0) bins = std::make_unique<AtomBins>(L);
    c.map = &m;
    c.layer = &L;
    c.bins = bins.get();
    std::size_t level1Vertices = 0;
    try {
        ContourSinkScope sink(CollectTriangle, &c);
        ContourBackendScope backend(kContourTriangles);
        if (m.showLevel[0]) DrawEmap(m.sigma * m.level[0]);
        level1Vertices = c.verts.size();
        if (m.showLevel[1] && !QuitSignalPending()) DrawEmap(m.sigma * m.level[1]);
    } catch (const std::bad_alloc &) {
        ShowMessage("not enough memory for vertices", 0);
        return 1;
    }
    // Asked to quit during the contouring: no part of a surface is kept.
    if (QuitSignalPending()) return 1;
    // A potential contoured at a positive level: the normals point away from the higher
    // values, out of the positive region.
    if (m.potentialKind != 0)
        for (std::size_t v = 0; v < c.verts.size(); ++v) {
            const int l = v < level1Vertices ? 0 : 1;
            if (m.sigma * m.level[l] > 0)
                for (int k = 0; k < 3; ++k)
                    c.normals[3 * v + k] = -c.normals[3 * v + k];
        }
    return InstallSurfaceMesh(layer, c.verts, c.normals, c.tris);
}

} // namespace ormex
