// Solvent accessibility by sample points on the probe-grown atom spheres.
#include "model/accessibility.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/alerts.h"
#include "core/progress.h"
#include "model/geometry.h"
#include "model/group_colors.h"
#include "model/hbond_grid.h"
#include "model/pdb_support.h"
#include "model/records.h"
#include "platform/platform.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

namespace {

constexpr f64 kStep = 0.3490658503988659; // 20 degrees
constexpr f64 kNeighbourLimit2 = 43.56;   // 6.6 A

struct SphereTable {
    f64 dir[kAccessPointsPerAtom][3];
    int n = 0;
    SphereTable() {
        for (int ring = 0; ring < 9; ++ring) {
            const f64 phi = -M_PI / 2 + ring * kStep;
            const f64 c = std::cos(phi);
            const f64 dTheta = (std::fabs(c) < 1e-12) ? 100000.0 : kStep / c;
            for (f64 theta = 2 * M_PI; theta >= 0 && n < kAccessPointsPerAtom; theta -= dTheta) {
                dir[n][0] = c * std::cos(theta);
                dir[n][1] = std::sin(phi);
                dir[n][2] = c * std::sin(theta);
                ++n;
            }
        }
    }
};

const SphereTable &Sphere() {
    static const SphereTable table;
    return table;
}

f64 AtomRadius(const AtomRecord *atoms, u16 slot) {
    const u16 e = atoms ? atoms[slot].element : 0;
    return periodicTable[e < kNbElements ? e : 0].radius + kAccessProbe;
}

struct Atom {
    const f64 *p;
    f64 r2; // (radius + probe)^2
};

// The box around the defined atoms of a group. Its squared distance to a point never exceeds
// the squared distance (as DefinedWithin2 computes it) to any of those atoms, so a point
// farther than a limit from the box is farther than it from every atom.
struct AtomBox {
    f64 lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool any = false;

    explicit AtomBox(const GroupRecord &G) {
        for (u16 a = 0; a < G.atomCount; ++a) {
            const f64 *p = G.coords()[a];
            if (IsUndefinedCoord(p)) continue;
            for (int k = 0; k < 3; ++k) {
                lo[k] = any ? std::min(lo[k], p[k]) : p[k];
                hi[k] = any ? std::max(hi[k], p[k]) : p[k];
            }
            any = true;
        }
    }
    bool Within2(const f64 *p, f64 limit2) const {
        if (!any) return false;
        f64 gap[3];
        for (int k = 0; k < 3; ++k)
            gap[k] = p[k] < lo[k] ? lo[k] - p[k] : (p[k] > hi[k] ? p[k] - hi[k] : 0.0);
        return gap[0] * gap[0] + gap[1] * gap[1] + gap[2] * gap[2] <= limit2;
    }
};

} // namespace

const f64 (*AccessSphereDirections())[3] {
    return Sphere().dir;
}

f64 AccessReference(u8 kind) {
    switch (kind) {
    case 'A':
        return 192;
    case 'C':
        return 219;
    case 'D':
        return 260;
    case 'E':
        return 273;
    case 'F':
        return 291;
    case 'G':
        return 178;
    case 'H':
        return 272;
    case 'I':
        return 245;
    case 'K':
        return 273;
    case 'L':
        return 247;
    case 'M':
        return 259;
    case 'N':
        return 251;
    case 'P':
        return 214;
    case 'Q':
        return 268;
    case 'R':
        return 323;
    case 'S':
        return 210;
    case 'T':
        return 232;
    case 'V':
        return 227;
    case 'W':
        return 316;
    case 'Y':
        return 301;
    default:
        return 0;
    }
}

namespace {

// The atoms gathered for one group (its neighbour groups' defined atoms), with a cell index
// for the search of the atoms that can cover a sample point of one of its atoms. Whether a
// point is buried does not depend on the order in which the atoms are tried, so searching
// a superset of the covering atoms, found through the cells, gives the very result of a scan
// of all of them.
class AroundAtoms {
  public:
    std::vector<Atom> atoms;

    void Clear() { atoms.clear(); }

    // Indexes the atoms; call after they were all gathered.
    void Index() {
        cells_.clear();
        maxR_ = 0.0;
        for (const Atom &a : atoms)
            maxR_ = std::max(maxR_, std::sqrt(a.r2));
        if (atoms.size() < kIndexFrom) return;
        cell_ = 2.0 * maxR_ + kSlack;
        cells_.reserve(atoms.size());
        for (u32 i = 0; i < atoms.size(); ++i) {
            const f64 *p = atoms[i].p;
            cells_.emplace_back(GridCellKey(CellOf(p[0]), CellOf(p[1]), CellOf(p[2])), i);
        }
        std::sort(cells_.begin(), cells_.end());
    }

    // The indices (increasing) of the atoms whose sphere can hold a point at distance R of
    // p: every atom i with |p - p_i| < R + r_i, and perhaps a few more.
    void Near(const f64 *p, f64 R, std::vector<u32> &out) const {
        out.clear();
        auto consider = [&](u32 i) {
            const f64 reach = R + std::sqrt(atoms[i].r2) + kSlack;
            if (Dist2(atoms[i].p, p) < reach * reach) out.push_back(i);
        };
        if (cells_.empty() || R > maxR_) {
            for (u32 i = 0; i < atoms.size(); ++i)
                consider(i);
            return;
        }
        // A cell one past the saturated numbers still has a key (of an empty cell).
        const long long c[3] = {CellOf(p[0]), CellOf(p[1]), CellOf(p[2])};
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy)
                for (long long dz = -1; dz <= 1; ++dz) {
                    const long long key = GridCellKey(c[0] + dx, c[1] + dy, c[2] + dz);
                    auto it =
                        std::lower_bound(cells_.begin(), cells_.end(), std::make_pair(key, u32{0}));
                    for (; it != cells_.end() && it->first == key; ++it)
                        consider(it->second);
                }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

  private:
    // Below this many atoms a plain scan is as fast as the cells.
    static constexpr std::size_t kIndexFrom = 256;
    // Covers the rounding of the sample points and of the distances.
    static constexpr f64 kSlack = 1e-3;
    long long CellOf(f64 v) const { return GridCellOf(v, cell_); }

    f64 cell_ = 1.0;
    f64 maxR_ = 0.0;
    std::vector<std::pair<long long, u32>> cells_;
};

// Whether group H has a defined atom within 6.6 A of a defined atom of G.
bool NearGroup(const GroupRecord *G, const AtomBox &box, const GroupRecord *H) {
    for (u16 b = 0; b < H->atomCount; ++b) {
        const f64 *pb = H->coords()[b];
        if (IsUndefinedCoord(pb) || !box.Within2(pb, kNeighbourLimit2)) continue;
        for (u16 a = 0; a < G->atomCount; ++a)
            if (DefinedWithin2(G->coords()[a], pb, kNeighbourLimit2)) return true;
    }
    return false;
}

// The accessibility of one group, the groups near it found through the layer's grid.
// `marked` holds the groups marked by the previous call (their marks are cleared) and
// receives the groups this call marks; every other group of the layer must be unmarked.
f32 AccessOfGroup(LayerRecord &L, u16 group, const GroupGrid &grid, std::vector<u32> &marked,
                  AroundAtoms &around, std::vector<u32> &scratch) {
    for (u32 h : marked)
        L.groups[h]->flags &= ~static_cast<u32>(kGroupSavedSelection);
    marked.clear();
    const GroupRecord *G = L.groups[group];
    const AtomRecord *GA = L.atoms ? L.atoms[group] : nullptr;

    // Neighbour marks: every group with an atom within 6.6 A of an atom of g (g included).
    // The grid answers a superset of them; the exact test decides.
    std::vector<int> ownIndex(G->atomCount, -1); // per atom slot of g: its index in `around`
    const AtomBox box(*G);
    scratch.clear();
    if (box.any) grid.Candidates(box.lo, box.hi, std::sqrt(kNeighbourLimit2), scratch);
    if (!std::binary_search(scratch.begin(), scratch.end(), static_cast<u32>(group)))
        scratch.insert(std::lower_bound(scratch.begin(), scratch.end(), static_cast<u32>(group)),
                       static_cast<u32>(group));
    around.Clear();
    u32 ownFirst = 0, ownEnd = 0; // g's own atoms in `around`
    for (u32 h : scratch) {
        GroupRecord *H = L.groups[h];
        if (h != group && !NearGroup(G, box, H)) continue;
        H->flags |= kGroupSavedSelection;
        marked.push_back(h);
        const AtomRecord *HA = L.atoms ? L.atoms[h] : nullptr;
        if (h == group) ownFirst = static_cast<u32>(around.atoms.size());
        for (u16 b = 0; b < H->atomCount; ++b) {
            const f64 *pb = H->coords()[b];
            if (IsUndefinedCoord(pb)) continue;
            if (h == group) ownIndex[b] = static_cast<int>(around.atoms.size());
            const f64 r = AtomRadius(HA, b);
            around.atoms.push_back({pb, r * r});
        }
        if (h == group) ownEnd = static_cast<u32>(around.atoms.size());
    }
    around.Index();

    const bool standard = G->kind <= 89 && G->kind != kKindUnknownAA;
    const SphereTable &S = Sphere();
    long accessible = 0, total = 0;
    std::vector<u32> near, ownNear;
    for (u16 a = 0; a < G->atomCount; ++a) {
        if (ownIndex[a] < 0) continue;
        const f64 *pa = G->coords()[a];
        const f64 R = AtomRadius(GA, a);
        // The atoms that can cover a point of a's sphere: any other cannot, in either test.
        around.Near(pa, R, near);
        ownNear.clear();
        for (u32 i : near)
            if (i >= ownFirst && i < ownEnd && static_cast<int>(i) != ownIndex[a])
                ownNear.push_back(i);
        for (int k = 0; k < S.n; ++k) {
            const f64 q[3] = {pa[0] + R * S.dir[k][0], pa[1] + R * S.dir[k][1],
                              pa[2] + R * S.dir[k][2]};
            bool buried = false;
            for (std::size_t j = 0; j < near.size() && !buried; ++j) {
                const Atom &o = around.atoms[near[j]];
                if (static_cast<int>(near[j]) != ownIndex[a] && Dist2(o.p, q) < o.r2) buried = true;
            }
            if (!buried) {
                ++accessible;
                ++total;
                continue;
            }
            if (standard) continue;
            // Any other group: what its own atoms leave free counts in the total.
            bool ownBuried = false;
            for (std::size_t j = 0; j < ownNear.size() && !ownBuried; ++j) {
                const Atom &o = around.atoms[ownNear[j]];
                if (Dist2(o.p, q) < o.r2) ownBuried = true;
            }
            if (!ownBuried) ++total;
        }
    }
    if (standard) return static_cast<f32>(static_cast<f64>(accessible) / AccessReference(G->kind));
    if (total == 0) return 0.0f;
    return static_cast<f32>(static_cast<f64>(accessible) / static_cast<f64>(total));
}

} // namespace

f32 ComputeAccessForGroup(i16 layer, u16 group) {
    LayerRecord &L = PDB[layer];
    if (!L.groups || group >= L.nbGroups) return -1.0f;
    for (u32 h = 0; h < L.nbGroups; ++h)
        L.groups[h]->flags &= ~static_cast<u32>(kGroupSavedSelection);
    GroupGrid grid;
    grid.Build(LayerGridSource(L));
    std::vector<u32> marked, scratch;
    AroundAtoms around;
    return AccessOfGroup(L, group, grid, marked, around, scratch);
}

f32 SelectAccessible(i16 layer, u8 colour, u8 silent) {
    if (layer < 0 || layer >= kMaxLayers) return 0.0f;
    LayerRecord &L = PDB[layer];
    f32 sum = 0.0f;
    if (!L.groups) return sum;
    ProgressGuard progress;
    if (!silent) SetCursorShape(kWatchCursor);
    // One grid for all the groups (nothing here moves an atom); the marks of each group's
    // neighbours are cleared before the next group's are set.
    for (u32 h = 0; h < L.nbGroups; ++h)
        L.groups[h]->flags &= ~static_cast<u32>(kGroupSavedSelection);
    GroupGrid grid;
    grid.Build(LayerGridSource(L));
    std::vector<u32> marked, scratch;
    AroundAtoms around;
    LongJob job(32, !silent);
    for (u32 g = 0; g < L.nbGroups; ++g) {
        if (job.Cancelled(L.nbGroups, g)) {
            job.End();
            progress.Close();
            SetCursorShape(kArrowCursor);
            return sum;
        }
        const f32 a = AccessOfGroup(L, static_cast<u16>(g), grid, marked, around, scratch);
        sum += a;
        if (silent) continue;
        GroupRecord *G = L.groups[g];
        if (colour) {
            const f64 v = IsAminoAcidKind(G->kind) ? a * 1.33333333 : a;
            SetGroupColorByKind(*G, gControlPanelColorKind, ValueRampIndex(v));
        } else if (static_cast<f64>(a) * 100.0 >= gPercentAccessibleCutoff) {
            G->flags |= kGroupSelected;
        } else {
            G->flags &= ~static_cast<u32>(kGroupSelected);
        }
    }
    if (!silent) {
        progress.Close();
        SetCursorShape(kArrowCursor);
    }
    return sum;
}

} // namespace ormex
