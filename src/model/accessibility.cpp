// Solvent accessibility by sample points on the probe-grown atom spheres.
#include "model/accessibility.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/alerts.h"
#include "model/geometry.h"
#include "model/group_colors.h"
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

f32 ComputeAccessForGroup(i16 layer, u16 group) {
    LayerRecord &L = PDB[layer];
    if (!L.groups || group >= L.nbGroups) return -1.0f;
    const GroupRecord *G = L.groups[group];
    const AtomRecord *GA = L.atoms ? L.atoms[group] : nullptr;

    // Neighbour marks: every group with an atom within 6.6 A of an atom of g (g included).
    std::vector<Atom> around;  // atoms of the marked groups
    std::vector<int> ownIndex; // for each atom slot of g: its index in `around` (-1 undefined)
    ownIndex.assign(G->atomCount, -1);
    const AtomBox box(*G);
    for (u32 h = 0; h < L.nbGroups; ++h) {
        GroupRecord *H = L.groups[h];
        H->flags &= ~static_cast<u32>(kGroupSavedSelection);
        bool near = (h == group);
        for (u16 b = 0; b < H->atomCount && !near; ++b) {
            const f64 *pb = H->coords()[b];
            if (IsUndefinedCoord(pb) || !box.Within2(pb, kNeighbourLimit2)) continue;
            for (u16 a = 0; a < G->atomCount; ++a)
                if (DefinedWithin2(G->coords()[a], pb, kNeighbourLimit2)) {
                    near = true;
                    break;
                }
        }
        if (!near) continue;
        H->flags |= kGroupSavedSelection;
        const AtomRecord *HA = L.atoms ? L.atoms[h] : nullptr;
        for (u16 b = 0; b < H->atomCount; ++b) {
            const f64 *pb = H->coords()[b];
            if (IsUndefinedCoord(pb)) continue;
            if (h == group) ownIndex[b] = static_cast<int>(around.size());
            const f64 r = AtomRadius(HA, b);
            around.push_back({pb, r * r});
        }
    }

    const bool standard = G->kind <= 89 && G->kind != kKindUnknownAA;
    const SphereTable &S = Sphere();
    long accessible = 0, total = 0;
    for (u16 a = 0; a < G->atomCount; ++a) {
        if (ownIndex[a] < 0) continue;
        const f64 *pa = G->coords()[a];
        const f64 R = AtomRadius(GA, a);
        for (int k = 0; k < S.n; ++k) {
            const f64 q[3] = {pa[0] + R * S.dir[k][0], pa[1] + R * S.dir[k][1],
                              pa[2] + R * S.dir[k][2]};
            bool buried = false;
            for (std::size_t i = 0; i < around.size() && !buried; ++i)
                if (static_cast<int>(i) != ownIndex[a] && Dist2(around[i].p, q) < around[i].r2)
                    buried = true;
            if (!buried) {
                ++accessible;
                ++total;
                continue;
            }
            if (standard) continue;
            // Any other group: what its own atoms leave free counts in the total.
            bool ownBuried = false;
            for (u16 b = 0; b < G->atomCount && !ownBuried; ++b) {
                if (b == a || ownIndex[b] < 0) continue;
                const Atom &o = around[static_cast<std::size_t>(ownIndex[b])];
                if (Dist2(o.p, q) < o.r2) ownBuried = true;
            }
            if (!ownBuried) ++total;
        }
    }
    if (standard) return static_cast<f32>(static_cast<f64>(accessible) / AccessReference(G->kind));
    if (total == 0) return 0.0f;
    return static_cast<f32>(static_cast<f64>(accessible) / static_cast<f64>(total));
}

f32 SelectAccessible(i16 layer, u8 colour, u8 silent) {
    if (layer < 0 || layer >= kMaxLayers) return 0.0f;
    LayerRecord &L = PDB[layer];
    f32 sum = 0.0f;
    if (!L.groups) return sum;
    ProgressGuard progress;
    if (!silent) SetCursorShape(kWatchCursor);
    u32 deadline = TickCount() + 120;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        if (!silent && TickCount() > deadline) {
            if (DoProgressDlog(32, L.nbGroups, g) == 1) {
                progress.Close();
                SetCursorShape(kArrowCursor);
                return sum;
            }
            deadline = TickCount() + 30;
        }
        const f32 a = ComputeAccessForGroup(layer, static_cast<u16>(g));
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
