// Residue variants and the placement of the polar hydrogens.
#include "energy/polar_h.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/alerts.h"
#include "core/progress.h"
#include "energy/assembly.h"
#include "energy/topology.h"
#include "model/geometry.h"
#include "model/layers.h"
#include "model/terminal_groups.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Places the hydrogens that the topology names on the heavy atoms of a layer, and chooses between
// possible positions by a hydrogen-bond and clash score. DoAddPolarH prepares the layer, lets
// PlaceGroupHydrogens write positions into each group's coordinates, then copies them into the
// layer's hydrogen table. PlaceHydrogensOn picks the geometry for one heavy atom,
// AddAtomWithAngles2 supplies candidate points and EvalHposition scores them. Scoring reads the
// shared pointer gNearGrid while DoAddPolarH has a grid installed, and loops over the whole layer
// otherwise. Gromosize uses the same score to choose the histidine variant, and also sets cysteine
// and lysine names and the room for extra hydrogens.
bool gPolarHydrogensStopped = false;       // the last DoAddPolarH was stopped
constexpr u16 kPolarHProgressMessage = 32; // "Progress..."

// EvalHposition passes over a group of kind below 90 whose first atom lies further than
// kNearReach from the candidate hydrogen. While the hydrogens of a whole layer are placed,
// those groups are found through a grid of their first atoms (cells kNearReach wide): each
// candidate then looks at the groups around it instead of every group of the layer, which
// made the placement grow with the square of the layer. The groups the distance never passes
// over (hetero groups and waters, kind 90 and above) are looked at always. The score is a sum
// of halves and wholes, exact in any order, so it is the score of the whole loop.
constexpr f64 kNearReach = 15.0;
constexpr i64 kMostNearCells = 1 << 22; // beyond (a layer spread over kilometres): no grid

// The groups of cell c are cellGroups[cellStart[c]] up to, but not including,
// cellGroups[cellStart[c + 1]]. Cells are numbered (i * dims[1] + j) * dims[2] + k, a formula that
// BuildNearGroupsGrid and EvalHposition must share. The grid stores group indices sorted by
// first-atom position, so it holds good while groups keep their order and their first atoms stay
// put.
struct NearGroupsGrid {
    i16 layer = -1;
    f64 origin[3] = {0, 0, 0};
    i32 dims[3] = {0, 0, 0};
    std::vector<u32> cellStart; // per cell, its first entry of cellGroups; then the end
    std::vector<u32> cellGroups;
    std::vector<u32> always; // the groups looked at whatever their distance
};
const NearGroupsGrid *gNearGrid = nullptr;

// The grid of a layer as it stands; false (no grid) when its box is too large for one.
bool BuildNearGroupsGrid(i16 layer, NearGroupsGrid &grid) {
    // Takes the bounding box of the first atoms, cuts it into cells and sorts the groups into them
    // by counting. When it returns false the grid is half built and must not be used.
    const LayerRecord &L = PDB[layer];
    grid.layer = layer;
    std::vector<u32> placed;
    f64 lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (u32 v = 0; v < L.nbGroups; ++v) {
        const GroupRecord *V = L.groups[v];
        if (V->atomCount == 0) continue; // nothing to look at
        if (V->kind >= 90) {
            grid.always.push_back(v);
            continue;
        }
        const f64 *x = V->coords()[0];
        // Not placed: never within reach of a hydrogen that is.
        if (IsUndefinedCoord(x) || !std::isfinite(x[0] + x[1] + x[2])) continue;
        for (int k = 0; k < 3; ++k) {
            lo[k] = placed.empty() ? x[k] : std::min(lo[k], x[k]);
            hi[k] = placed.empty() ? x[k] : std::max(hi[k], x[k]);
        }
        placed.push_back(v);
    }
    i64 cells = 1;
    for (int k = 0; k < 3; ++k) {
        grid.origin[k] = lo[k];
        // A span of 40 gives floor(40 / 15) + 1 = 3 cells, and a span of 0 still gives one. The
        // negated comparison also turns away a span that is not a number, and the limit makes the
        // cast to i32 fit.
        const f64 span = std::floor((hi[k] - lo[k]) / kNearReach) + 1;
        if (!(span < static_cast<f64>(kMostNearCells))) return false;
        grid.dims[k] = static_cast<i32>(span);
        // Both factors are at most 2^22 here, so the 64-bit product cannot overflow before the
        // next line tests it.
        cells *= grid.dims[k];
        if (cells > kMostNearCells) return false;
    }
    // The clamp keeps an atom on the edge of the box inside the grid whatever the rounding of the
    // division does.
    const auto cellOf = [&grid](const f64 *x) {
        i64 c = 0;
        for (int k = 0; k < 3; ++k) {
            const i32 i = std::min<i32>(
                grid.dims[k] - 1,
                std::max<i32>(0,
                              static_cast<i32>(std::floor((x[k] - grid.origin[k]) / kNearReach))));
            c = c * grid.dims[k] + i;
        }
        return static_cast<std::size_t>(c);
    };
    grid.cellStart.assign(static_cast<std::size_t>(cells) + 1, 0);
    // Counts are stored one cell ahead so that the running sum below turns them into start
    // positions: counts of 2, 0 and 3 become 0, 2, 2, 5.
    for (u32 v : placed)
        ++grid.cellStart[cellOf(L.groups[v]->coords()[0]) + 1];
    for (std::size_t c = 0; c < static_cast<std::size_t>(cells); ++c)
        grid.cellStart[c + 1] += grid.cellStart[c];
    grid.cellGroups.resize(placed.size());
    // The write positions advance in a copy, because cellStart itself must keep the starts for the
    // lookups.
    std::vector<u32> fill(grid.cellStart.begin(), grid.cellStart.end() - 1);
    for (u32 v : placed)
        grid.cellGroups[fill[cellOf(L.groups[v]->coords()[0])]++] = v;
    return true;
}

// The grid in use while it lives (DoAddPolarH's loop): EvalHposition on its layer reads it.
class NearGroupsScope {
  public:
    // A grid that is already installed is left alone, and own_ makes sure that only the scope that
    // set the pointer clears it. When no grid can be built the pointer stays null and
    // EvalHposition falls back to the whole loop.
    explicit NearGroupsScope(i16 layer) {
        if (!gNearGrid && BuildNearGroupsGrid(layer, grid_)) {
            gNearGrid = &grid_;
            own_ = true;
        }
    }
    ~NearGroupsScope() {
        if (own_) gNearGrid = nullptr;
    }
    // gNearGrid points into this object's own member, so a copy would not be the grid in use yet
    // would clear the pointer when destroyed.
    NearGroupsScope(const NearGroupsScope &) = delete;
    NearGroupsScope &operator=(const NearGroupsScope &) = delete;

  private:
    NearGroupsGrid grid_;
    bool own_ = false;
};

constexpr f64 kDeg = 3.14159265358979323846 / 180.0;

bool IsMetalIon(const GroupRecord *G, const AtomRecord *A) {
    // The group must consist of one atom, so iron inside a larger hetero group does not count.
    if (G->kind != kKindHetero || G->atomCount != 1) return false;
    return std::strncmp(A[0].name, "FE", 2) == 0 || std::strncmp(A[0].name, "ZN", 2) == 0 ||
           std::strncmp(A[0].name, "HG", 2) == 0;
}

// The better score of a trial hydrogen on a histidine ring nitrogen.
f64 RingNitrogenScore(i16 layer, u16 g, u16 n, u16 nb1, u16 nb2) {
    const f64(*x)[3] = PDB[layer].groups[g]->coords();
    f64 h1[3], h2[3];
    // With a ring angle of 108 degrees at the nitrogen, 126 + 126 + 108 = 360 puts the hydrogen in
    // the ring plane. A slightly smaller ring angle gives two points close to the plane, a larger
    // one gives none, and then the median point below is scored instead.
    if (AddAtomWithAngles2(h1, h2, x[n], x[nb1], x[nb2], 1.0, 126.0, 126.0) == 0)
        return std::max(EvalHposition(layer, g, x[n], h1, 1), EvalHposition(layer, g, x[n], h2, 1));
    f64 t[3];
    AddAtomMedian(t, x[n][0], x[n][1], x[n][2], x[nb1][0], x[nb1][1], x[nb1][2], x[nb2][0],
                  x[nb2][1], x[nb2][2], 1.0);
    return EvalHposition(layer, g, x[n], t, 1);
}

bool IsHydrogen(i16 layer, u16 g, u16 slot) {
    return PDB[layer].atoms[g][slot].element == 1;
}

// What the hydrogens on one heavy atom are placed from.
struct HRecord {
    u16 hydrogen;
    f64 length;
    int nbRefs = 0; // references found (0, 1, 2)
    u16 ref[2] = {0, 0};
    f64 angle[2] = {0, 0};
    // Set when the second reference lies in the group before. ref[1] then stays 0 and must not be
    // read as a slot.
    bool secondIsPrevC = false;
    bool dihedral = false; // second reference from a torsion (dihedral 180)
};

bool BondNamesHydrogen(const TopologyBond &b) {
    // Offsets of 0 mean that both atoms belong to this residue. This is required because
    // PlaceHydrogensOn uses the atom numbers directly as slots of the group's coordinates.
    return b.offset[0] == 0 && b.offset[1] == 0 &&
           (b.code == 1 || b.code == 2 || b.code == 3 || b.code == 7);
}

void Store(f64 dst[3], const f64 src[3]) {
    std::memcpy(dst, src, 3 * sizeof(f64));
}
void Store(f64 dst[3], const std::array<f64, 3> &src) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
}

std::array<f64, 3> AddC(const f64 a[3], const f64 b[3], const f64 c[3], f64 len, f64 ang, f64 tor) {
    // An unplaced reference makes the hydrogen unplaced too, instead of sending the undefined
    // value through the arithmetic.
    if (IsUndefinedCoord(a) || IsUndefinedCoord(b) || IsUndefinedCoord(c))
        return {kUndefinedCoord, kUndefinedCoord, kUndefinedCoord};
    return AddAtomC(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], len, ang, tor);
}

// Places the better of the two solutions of the two-angle placement (or the median point).
void PlaceScored(i16 layer, u16 g, f64 dst[3], const f64 a[3], const f64 b[3], const f64 c[3],
                 f64 len, f64 angB, f64 angC) {
    f64 s1[3], s2[3];
    if (AddAtomWithAngles2(s1, s2, a, b, c, len, angB, angC) == 0) {
        // Scored without the clash penalty for atoms that are not acceptors. On equal scores the
        // first solution is kept.
        const f64 e1 = EvalHposition(layer, g, a, s1, 0);
        const f64 e2 = EvalHposition(layer, g, a, s2, 0);
        Store(dst, e2 > e1 ? s2 : s1);
        return;
    }
    AddAtomMedian(dst, a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], len);
}

// Steps 6 and 7 for one heavy atom a of group g; returns what h grows by.
u16 PlaceHydrogensOn(i16 layer, u16 g, u16 a, u16 hSoFar, bool prevIsHHT) {
    LayerRecord &L = PDB[layer];
    GroupRecord *G = L.groups[g];
    const TopologyRecord &T = Topology[G->topology];
    f64(*x)[3] = G->coords();
    // One record is gathered for each hydrogen bonded to a, with up to two heavy atoms to place it
    // from. The number of records and the kind of references in the first one then decide the
    // geometry for all of them.
    std::vector<HRecord> recs;
    for (const TopologyBond *b = T.bonds; b && b->atom[0] != kTermEnd; ++b) {
        if (!BondNamesHydrogen(*b)) continue;
        u16 h;
        if (b->atom[0] == a)
            h = b->atom[1];
        else if (b->atom[1] == a)
            h = b->atom[0];
        else
            continue;
        HRecord r;
        r.hydrogen = h;
        // Brings the topology length to the unit of the coordinates: 0.1 becomes 1.0.
        r.length = 10.0 * b->length;
        for (const TopologyAngle *an = T.angles; an && an->atom[0] != kTermEnd && r.nbRefs < 2;
             ++an) {
            // The angle must have a at its apex, which is atom[0] here, and lie wholly inside the
            // residue. Other hydrogens are passed over as references since they may not be placed
            // yet.
            if (an->offset[0] || an->offset[1] || an->offset[2] || an->atom[0] != a) continue;
            u16 other;
            if (an->atom[1] == h)
                other = an->atom[2];
            else if (an->atom[2] == h)
                other = an->atom[1];
            else
                continue;
            if (IsHydrogen(layer, g, other)) continue;
            r.ref[r.nbRefs] = other;
            // The clamp keeps a cosine that rounding pushed just past 1 or -1 from making acos
            // return a value that is not a number.
            r.angle[r.nbRefs] = std::acos(std::max(-1.0, std::min(1.0, an->cosIdeal))) / kDeg;
            ++r.nbRefs;
        }
        if (r.nbRefs < 2) {
            // The first hydrogen of the residue with a single heavy reference is taken as the one
            // on the main-chain nitrogen, whose other neighbour is the C of the previous residue.
            // This depends on hSoFar, so the heavy atoms have to be visited in slot order.
            if (hSoFar == 0 && recs.empty()) {
                if (r.nbRefs == 1) {
                    r.secondIsPrevC = true;
                    r.angle[1] = 123.0;
                    r.nbRefs = 2;
                }
            } else if (r.nbRefs == 1) {
                // With one heavy neighbour, a torsion ending in ref[0], a, h supplies a third atom
                // to measure the dihedral from. The first torsion that fits and does not start at
                // a hydrogen is used.
                for (const TopologyTorsion *t = T.torsions; t && t->atom[0] != kTermEnd; ++t) {
                    if (t->offset[0] || t->offset[1] || t->offset[2] || t->offset[3]) continue;
                    if (t->atom[3] != h || t->atom[2] != a || t->atom[1] != r.ref[0]) continue;
                    if (IsHydrogen(layer, g, t->atom[0])) continue;
                    r.ref[1] = t->atom[0];
                    r.dihedral = true;
                    r.nbRefs = 2;
                    break;
                }
            }
        }
        recs.push_back(r);
    }
    const u16 k = static_cast<u16>(recs.size());
    if (k == 0) return 0;
    const HRecord &r0 = recs[0];
    if (r0.nbRefs < 2) return 1;
    const f64 *pa = x[a];
    const f64 *r1 = x[r0.ref[0]];
    if (r0.secondIsPrevC) {
        if (k != 1) return 0;
        f64 *dst = x[r0.hydrogen];
        const GroupRecord *P = g > 0 ? L.groups[g - 1] : nullptr;
        if (prevIsHHT) {
            // After an HHT group the hydrogen is placed from this residue alone, at dihedral 0 to
            // slot 2.
            Store(dst, AddC(pa, r1, x[2], r0.length, r0.angle[0], 0.0));
        } else if (P && P->atomCount >= 3 && !(P->flags & kGroupOXT)) {
            PlaceScored(layer, g, dst, pa, r1, P->coords()[2], r0.length, r0.angle[0], 123.0);
        } else {
            // No previous C to place the first hydrogen from: it stays unplaced.
            dst[0] = dst[1] = dst[2] = kUndefinedCoord;
        }
        return 1;
    }
    const f64 *r2 = x[r0.ref[1]];
    if (!r0.dihedral) {
        // Two heavy neighbours and one hydrogen: both solutions of the angle placement are
        // candidates, and the score picks one.
        if (k == 1) {
            PlaceScored(layer, g, x[r0.hydrogen], pa, r1, r2, r0.length, r0.angle[0], r0.angle[1]);
            return 1;
        }
        // Two heavy neighbours and two hydrogens: each takes one of the two solutions, so there is
        // nothing to score. If the angles have no solution both are marked undefined, yet they
        // still count in the return value.
        if (k == 2) {
            f64 s1[3], s2[3];
            if (AddAtomWithAngles2(s1, s2, pa, r1, r2, r0.length, r0.angle[0], r0.angle[1]) == 0) {
                Store(x[recs[0].hydrogen], s1);
                Store(x[recs[1].hydrogen], s2);
            } else {
                for (const HRecord &r : recs)
                    x[r.hydrogen][0] = x[r.hydrogen][1] = x[r.hydrogen][2] = kUndefinedCoord;
            }
            return 2;
        }
        return 0;
    }
    const f64 t0 = 180.0;
    if (k == 1) {
        // A single hydrogen that can turn about the bond is tried at dihedral 180 and at 360,
        // opposite to r2 and on its side. The score includes clashes with all atoms, and a tie
        // keeps the first.
        const auto c1 = AddC(pa, r1, r2, r0.length, r0.angle[0], t0);
        const auto c2 = AddC(pa, r1, r2, r0.length, r0.angle[0], t0 + 180.0);
        const f64 e1 = EvalHposition(layer, g, pa, c1.data(), 1);
        const f64 e2 = EvalHposition(layer, g, pa, c2.data(), 1);
        Store(x[r0.hydrogen], e2 > e1 ? c2 : c1);
        return 1;
    }
    if (k == 2 || k == 3) {
        // Two hydrogens go to 180 and 360 degrees, three to 180, 300 and 420, which is 60. All of
        // them use the length and angle of the first record.
        const f64 step = k == 2 ? 180.0 : 120.0;
        for (u16 j = 0; j < k; ++j)
            Store(x[recs[j].hydrogen], AddC(pa, r1, r2, r0.length, r0.angle[0], t0 + j * step));
        return k;
    }
    return 0;
}

} // namespace

// Finds the two points at the given distance from a that make angleB with a-b and angleC with a-c.
// Each angle fixes the dot product of the unit direction v with one bond, which makes vx and vy
// linear in vz; the unit length of v then gives a quadratic with two roots. A return of 1 means
// that neither output holds a usable point, so callers must test it before reading them.
u16 AddAtomWithAngles2(f64 out1[3], f64 out2[3], const f64 a[3], const f64 b[3], const f64 c[3],
                       f64 distance, f64 angleB, f64 angleC) {
    if (a[0] > 9e80 || b[0] > 9e80 || c[0] > 9e80) {
        for (int k = 0; k < 3; ++k)
            out1[k] = out2[k] = kUndefinedCoord;
        return 1;
    }
    f64 u[3], w[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = b[k] - a[k];
        w[k] = c[k] - a[k];
    }
    const f64 nu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    const f64 nw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    if (nu == 0 || nw == 0) return 1;
    for (int k = 0; k < 3; ++k) {
        u[k] /= nu;
        w[k] /= nw;
    }
    const f64 cB = std::cos(angleB * kDeg), cC = std::cos(angleC * kDeg);
    // D is the z component of the cross product of the two bonds and the divisor for vx and vy. It
    // is zero when the three points lie in a line, or when their plane runs parallel to the z
    // axis.
    const f64 D = u[0] * w[1] - u[1] * w[0];
    if (D == 0) return 1;
    // vx = px + qx vz, vy = py + qy vz
    const f64 px = (w[1] * cB - u[1] * cC) / D, qx = (u[1] * w[2] - w[1] * u[2]) / D;
    const f64 py = (u[0] * cC - w[0] * cB) / D, qy = (w[0] * u[2] - u[0] * w[2]) / D;
    // With b along x, c along y and both angles 109.47, the cosines are -1/3: px = py = -1/3, qx =
    // qy = 0, A = 1, B = 0 and C = 2/9 - 1 = -7/9. The roots are vz = 0.882 and -0.882, mirror
    // images across the plane of a, b and c.
    const f64 A = qx * qx + qy * qy + 1.0;
    const f64 B = 2.0 * (px * qx + py * qy);
    const f64 C = px * px + py * py - 1.0;
    const f64 disc = B * B - 4.0 * A * C;
    // No direction makes both angles at once, as when the angle between the bonds is larger than
    // 360 minus the other two.
    if (disc < 0) {
        out1[0] = out2[0] = 999.99;
        return 1;
    }
    const f64 vz[2] = {(-B + std::sqrt(disc)) / (2.0 * A), (-B - std::sqrt(disc)) / (2.0 * A)};
    f64 *outs[2] = {out1, out2};
    for (int s = 0; s < 2; ++s) {
        f64 v[3] = {px + qx * vz[s], py + qy * vz[s], vz[s]};
        // v already has length 1 apart from rounding; dividing by n keeps the bond length exact.
        const f64 n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int k = 0; k < 3; ++k)
            outs[s][k] = a[k] + distance * v[k] / n;
    }
    return 0;
}

namespace {

// The score of candidate hydrogen H on parent P against the atoms of group v.
f64 ScoreAgainstGroup(const LayerRecord &L, u32 v, const f64 P[3], const f64 H[3], u8 allAtoms) {
    // The distance limits are squared so that they compare with d2 without a root. HbondParams[0]
    // is the shortest accepted distance, [1] the limit of a strong bond, [1] + [2] that of a weak
    // one, and [3] the smallest angle at the hydrogen.
    const f64 hb0 = HbondParams[0] * HbondParams[0];
    const f64 hbStrong = HbondParams[1] * HbondParams[1];
    const f64 hbWeak = (HbondParams[1] + HbondParams[2]) * (HbondParams[1] + HbondParams[2]);
    const GroupRecord *V = L.groups[v];
    const f64(*x)[3] = V->coords();
    // Without allAtoms, a group that is not polar is examined in its first four atoms only.
    const u32 n =
        (!allAtoms && !(V->flags & kGroupPolar)) ? std::min<u32>(4, V->atomCount) : V->atomCount;
    f64 score = 0;
    for (u32 s = 0; s < n; ++s) {
        if (IsUndefinedCoord(x[s])) continue;
        const f64 d2 = Dist2(x[s], H);
        if (L.atoms[v][s].flags & kAtomAcceptor) {
            // An acceptor within range and at a wide enough angle adds 1.5 or 1.0, and one that is
            // too close costs 0.5. The penalty of 3.0 is for other atoms nearer than 2.3 (2.3
            // squared is 5.29), so one such clash outweighs a strong bond: 1.5 - 3.0 = -1.5.
            if (d2 <= hbWeak && d2 >= hb0) {
                const f64 ang =
                    CalcAngle(P[0], P[1], P[2], H[0], H[1], H[2], x[s][0], x[s][1], x[s][2]);
                if (ang >= HbondParams[3]) score += d2 <= hbStrong ? 1.5 : 1.0;
            }
            if (d2 < hb0) score -= 0.5;
        } else if (allAtoms && d2 < 5.29) {
            score -= 3.0;
        }
    }
    return score;
}

} // namespace

f64 EvalHposition(i16 layer, u16 ownGroup, const f64 P[3], const f64 H[3], u8 allAtoms) {
    const LayerRecord &L = PDB[layer];
    const f64 reach2 = kNearReach * kNearReach;
    f64 score = 0;
    const NearGroupsGrid *grid = gNearGrid;
    // The grid serves only its own layer and a hydrogen with finite coordinates, since the cell
    // arithmetic below needs both. Other calls take the full loop.
    if (grid && grid->layer == layer && !IsUndefinedCoord(H) && std::isfinite(H[0] + H[1] + H[2])) {
        for (u32 v : grid->always)
            if (v != ownGroup) score += ScoreAgainstGroup(L, v, P, H, allAtoms);
        i32 c[3];
        for (int k = 0; k < 3; ++k) {
            const f64 at = std::floor((H[k] - grid->origin[k]) / kNearReach);
            // Clamping before the cast keeps a far-off hydrogen from overflowing i32. The bounds
            // -2 and dims + 1 lie far enough outside for the loops below to find no cell at all.
            c[k] = static_cast<i32>(std::max(-2.0, std::min(at, grid->dims[k] + 1.0)));
        }
        // Cells are as wide as the reach, so a group within reach is at most one cell away on each
        // axis. With the origin at 0, a hydrogen at 37 is in cell 2, and cells 1 to 3 span 15 to
        // 60, which covers 22 to 52.
        for (i32 a = std::max(0, c[0] - 1); a <= std::min(grid->dims[0] - 1, c[0] + 1); ++a)
            for (i32 b = std::max(0, c[1] - 1); b <= std::min(grid->dims[1] - 1, c[1] + 1); ++b)
                for (i32 e = std::max(0, c[2] - 1); e <= std::min(grid->dims[2] - 1, c[2] + 1);
                     ++e) {
                    const std::size_t cell =
                        (static_cast<std::size_t>(a) * grid->dims[1] + b) * grid->dims[2] + e;
                    for (u32 k = grid->cellStart[cell]; k < grid->cellStart[cell + 1]; ++k) {
                        const u32 v = grid->cellGroups[k];
                        // The neighbouring cells also hold groups beyond the reach. They have to
                        // be dropped here for the result to equal that of the full loop.
                        if (v == ownGroup || Dist2(L.groups[v]->coords()[0], H) > reach2) continue;
                        score += ScoreAgainstGroup(L, v, P, H, allAtoms);
                    }
                }
        return score;
    }
    for (u32 v = 0; v < L.nbGroups; ++v) {
        if (v == ownGroup) continue;
        const GroupRecord *V = L.groups[v];
        if (V->kind < 90 && V->atomCount > 0 && Dist2(V->coords()[0], H) > reach2) continue;
        score += ScoreAgainstGroup(L, v, P, H, allAtoms);
    }
    return score;
}

// Writes the variant into the fourth character of cysteine, lysine and histidine names and sets
// extraHydrogens for each group. Histidine scoring reads the coordinates of the whole layer.
void Gromosize(i16 layer) {
    LayerRecord &L = PDB[layer];
    for (u16 g = 0; L.groups && g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        AtomRecord *A = L.atoms[g];
        if (G->kind > 'Y') {
            G->extraHydrogens = 0;
            continue;
        }
        char name[5];
        std::memcpy(name, G->name, 4);
        name[4] = 0;
        // Padding with blanks gives a three-letter name a fourth position to hold the variant
        // character.
        for (int k = static_cast<int>(std::strlen(name)); k < 4; ++k)
            name[k] = ' ';
        const f64(*x)[3] = G->coords();
        if (G->kind == 'C' && G->atomCount > 5) {
            if (G->flags & kGroupDisulfide) {
                // The two halves of a disulfide get different marks by their order: for groups 12
                // and 40, group 12 takes '1' and group 40 takes '2'.
                name[3] = g < G->ssPartner ? '1' : '2';
            } else {
                for (u16 m = 0; m < L.nbGroups; ++m) {
                    if (!IsMetalIon(L.groups[m], L.atoms[m])) continue;
                    // The limit is 2.45 squared, measured from slot 5 of the cysteine; the
                    // atomCount test above makes sure that slot is there.
                    if (Dist2(L.groups[m]->coords()[0], x[5]) < 6.0025) {
                        G->flags |= kGroupMetalBound;
                        break;
                    }
                }
                name[3] = (G->flags & kGroupMetalBound) ? ' ' : 'H';
            }
        } else if (G->kind == 'K') {
            name[3] = 'H';
        } else if (G->kind == 'H' && G->atomCount >= 10) {
            // Both ring nitrogens are tried, and a tie goes to the first, letter A. The ring slots
            // reach up to 9, hence the test for ten atoms.
            const f64 nd1 = RingNitrogenScore(layer, g, 6, 5, 8);
            const f64 ne2 = RingNitrogenScore(layer, g, 9, 7, 8);
            const char letter = nd1 >= ne2 ? 'A' : 'B';
            // A topology built for the other variant no longer matches, so the layer is marked for
            // rebuilding.
            if (letter != name[3]) L.flags |= kLayerRebuildTopology;
            name[3] = letter;
            // The record of slot 11 is renamed to agree with the chosen nitrogen, D1 for A or E2
            // for B, provided the group has that record.
            if (AtomsOf(*G) > 11) {
                A[11].name[2] = letter == 'A' ? 'D' : 'E';
                A[11].name[3] = letter == 'A' ? '1' : '2';
            }
        }
        if (G->kind == 'C' || G->kind == 'K' || G->kind == 'H') {
            std::memcpy(G->name, name, 4);
            G->name[4] = 0;
        }
        u16 extra = 0;
        // A cysteine bound to a partner or a metal gets a count of 1 instead of its template's
        // number.
        if (G->kind == 'C' && (G->flags & (kGroupDisulfide | kGroupMetalBound))) {
            extra = 1;
        } else {
            const int t = FindTemplateByCode(static_cast<char>(G->kind));
            extra = t >= 0 ? aaName[t].nbHydrogens : 0;
        }
        // Never more records than the group's atom array holds (the reader sized it from the
        // residue template).
        const u16 room =
            G->slotCapacity > G->atomCount ? static_cast<u16>(G->slotCapacity - G->atomCount) : 0;
        // With 12 slots, 11 atoms and a template asking for 3 hydrogens, room is 1 and so is the
        // result.
        extra = std::min(extra, room);
        G->extraHydrogens = extra;
    }
}

u16 PlaceGroupHydrogens(i16 layer, u16 g) {
    const LayerRecord &L = PDB[layer];
    const GroupRecord *G = L.groups[g];
    if (G->topology == kNoTopology) return 0;
    // Comparing four bytes includes the terminating zero, so a longer name that begins with HHT
    // does not match.
    const bool prevHHT = g > 0 && std::memcmp(L.groups[g - 1]->name, "HHT", 4) == 0;
    u16 h = 0;
    // The running count goes into each call because PlaceHydrogensOn treats the residue's first
    // hydrogen differently.
    for (u16 a = 0; a < G->atomCount; ++a)
        h = static_cast<u16>(h + PlaceHydrogensOn(layer, g, a, h, prevHHT));
    return h;
}

// DoAddPolarH returns 1 both for a stop and for failed energy parameters; this tells the two
// apart.
bool PolarHydrogensStopped() {
    return gPolarHydrogensStopped;
}

// Returns 1 when the energy parameters fail or the user stops, and 0 otherwise, including for a
// layer out of range or without groups. The groups are read after the preparation calls, because
// these may change the layer.
i32 DoAddPolarH(i16 layer) {
    gPolarHydrogensStopped = false;
    if (layer < 0 || layer > nbLayer) return 0;
    DoAddNH3(layer);
    DoMenuRemoveH(layer, layer, 0);
    if (InitEnergyParams(layer) != 0) return 1;
    LayerRecord &L = PDB[layer];
    if (!L.groups || L.nbGroups == 0) return 0;
    u32 total = 0;
    // A long job on a large entry: each hydrogen's place is scored against every group. A
    // stop (Esc, a quit signal) leaves the layer to have its hydrogens placed again by the
    // next preparation.
    gPolarHydrogensStopped = false;
    LongJob job(kPolarHProgressMessage, LongJob::WindowUnlessShown());
    // Built after the preparation, since the grid records group indices and first-atom positions
    // as they stand now.
    const NearGroupsScope near(layer);
    for (u16 g = 0; g < L.nbGroups; ++g) {
        if (job.Cancelled(L.nbGroups, g)) {
            gPolarHydrogensStopped = true;
            L.flags |= kLayerRecomputeH;
            return 1;
        }
        const GroupRecord *G = L.groups[g];
        if (G->topology == kNoTopology) continue;
        const u16 h = PlaceGroupHydrogens(layer, g);
        // Hydrogens on groups of kind X are placed but left out of the count that sizes the table.
        if (G->kind != 'X') total += h;
    }
    if (total == 0) return 0;
    // The count is complete at this point, so the table is allocated once at its final size. The
    // capacity follows the result of calloc and stays 0 when that fails.
    std::free(L.hydrogens);
    L.hydrogens = static_cast<HydrogenRecord *>(std::calloc(total, sizeof(HydrogenRecord)));
    L.hydrogenCapacity = L.hydrogens ? total : 0;
    L.nbHydrogens = 0;
    if (!L.hydrogens) {
        ShowMessage("Cannot Allocate Hydrogen table", 0);
        return 0;
    }
    u32 count = 0;
    for (u16 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g]->topology != kNoTopology)
            CopyPolarHydrogenIntoHtable(layer, g, &count, total);
    // Cleared only once the table is filled, so a stop or a failed allocation does not mark the
    // hydrogens as up to date.
    L.flags &= ~static_cast<u32>(kLayerRecomputeH);
    L.nbHydrogens = count;
    return 0;
}

} // namespace ormex
