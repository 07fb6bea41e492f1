// The geometry, clash list, look-ups, scores and list files the loop builders share.
#include "modelling/loop_geometry.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/write_failures.h"
#include "model/geometry.h"
#include "model/hbond.h"
#include "model/records.h"
#include "model/torsion.h"
#include "modelling/tools_state.h"

namespace ormex {

namespace {

// Gives the layer's own coordinates, not a copy: writing through the pointer moves the atoms. The
// functions below rely on the slot order 0 N, 1 CA, 2 C, 3 O, 4 CB. The group index is not checked
// here.
f64 (*Xyz(i16 layer, u16 g))[3] {
    return PDB[layer].groups[g]->coords();
}

void Copy3(f64 d[3], const f64 s[3]) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
}

// Turns p by angle (radians, right-handed) about the unit axis u through o.
void RotateAbout(f64 p[3], const f64 o[3], const f64 u[3], f64 c, f64 s) {
    // The offset from o is taken before p is written, so p can be turned in place. c and s are the
    // cosine and sine of the angle, worked out once by the caller for a whole sweep of atoms.
    const f64 x = p[0] - o[0], y = p[1] - o[1], z = p[2] - o[2];
    const f64 dot = u[0] * x + u[1] * y + u[2] * z;
    const f64 cx = u[1] * z - u[2] * y, cy = u[2] * x - u[0] * z, cz = u[0] * y - u[1] * x;
    // Example: o at zero, u = (0,0,1), p = (1,0,0), c = 0, s = 1 (90 degrees) gives dot 0 and the
    // cross product (0,1,0), so p becomes (0,1,0).
    p[0] = o[0] + x * c + cx * s + u[0] * dot * (1 - c);
    p[1] = o[1] + y * c + cy * s + u[1] * dot * (1 - c);
    p[2] = o[2] + z * c + cz * s + u[2] * dot * (1 - c);
}

// Filled by InstallLoopScoring. Its entries may be null, so each use tests the pointer first.
LoopScoringFunctions gScoring;

} // namespace

// The frame is the origin p1 plus three angles that FindTransformation derives from the points.
// Two frames are comparable only when their points are given in the same order.
void LoopFrame::Set(const f64 p1[3], const f64 p2[3], const f64 p3[3]) {
    Copy3(origin, p1);
    FindTransformation(p1[0], p1[1], p1[2], p2[0], p2[1], p2[2], p3[0], p3[1], p3[2], &x, &y, &z);
}

void LoopFrame::ToFrame(f64 p[3]) const {
    f64 q[1][3] = {{p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]}};
    zRot(z, q, 1);
    yRot(y, q, 1);
    xRot(x, q, 1);
    Copy3(p, q[0]);
}

// Exact reverse of ToFrame: the negated angles in the opposite order (x, y, z), and the origin
// added last. Changing the order in one of the two means changing it in the other.
void LoopFrame::FromFrame(f64 p[3]) const {
    f64 q[1][3] = {{p[0], p[1], p[2]}};
    xRot(-x, q, 1);
    yRot(-y, q, 1);
    zRot(-z, q, 1);
    p[0] = q[0][0] + origin[0];
    p[1] = q[0][1] + origin[1];
    p[2] = q[0][2] + origin[2];
}

// The origin is the anchor's C, followed by its CA and N.
LoopFrame AnchorFrame(i16 layer, u16 group) {
    f64(*a)[3] = Xyz(layer, group);
    LoopFrame f{};
    f.Set(a[2], a[1], a[0]);
    return f;
}

// Places O from the residue's own C and CA and the N of the group after it, so that N must already
// be in its final position. The old O stays when there is no next group or one of the three atoms
// is unplaced.
void RebuildLoopOxygen(i16 layer, u16 g) {
    LayerRecord &L = PDB[layer];
    if (g + 1u >= L.nbGroups || L.groups[g]->atomCount < 4) return;
    f64(*a)[3] = Xyz(layer, g);
    const f64 *n = Xyz(layer, static_cast<u16>(g + 1))[0];
    if (IsUndefinedCoord(a[1]) || IsUndefinedCoord(a[2]) || IsUndefinedCoord(n)) return;
    f64 o[3];
    AddAtomWithAngles(o, a[2][0], a[2][1], a[2][2], a[1][0], a[1][1], a[1][2], n[0], n[1], n[2],
                      1.229, 120.4, 122.9);
    // A first coordinate above 999.9 counts as a failed placement. O is then set with a 180 degree
    // torsion, opposite the next N across the CA-C bond.
    if (o[0] > 999.9) {
        const auto p = AddAtomC(a[2][0], a[2][1], a[2][2], a[1][0], a[1][1], a[1][2], n[0], n[1],
                                n[2], 1.229, 120.4, 180.0);
        o[0] = p[0];
        o[1] = p[1];
        o[2] = p[2];
    }
    Copy3(a[3], o);
}

// Sets CB at 1.52 from CA by its angles to N and C, overwriting slot 4. Glycines and groups with
// fewer than five atoms are left alone.
void RebuildLoopCB(i16 layer, u16 g) {
    GroupRecord *G = PDB[layer].groups[g];
    if (G->kind == 'G' || G->atomCount < 5) return;
    f64(*a)[3] = G->coords();
    f64 cb[3];
    AddAtomWithAngles(cb, a[1][0], a[1][1], a[1][2], a[0][0], a[0][1], a[0][2], a[2][0], a[2][1],
                      a[2][2], 1.52, 109.9, 108.0);
    // When the placement fails, CB is put 0.2 beside CA, so it stays a defined atom close to its
    // residue.
    if (cb[0] > 999.9) {
        cb[0] = a[1][0] + 0.2;
        cb[1] = a[1][1];
        cb[2] = a[1][2];
    }
    Copy3(a[4], cb);
}

// Call this after the new N, CA and C are in the group: the old positions say where the side chain
// still is, the group's own atoms where it must go. The next residue's N should be placed as well,
// since the oxygen is rebuilt from it.
void CarrySideChain(i16 layer, u16 g, const f64 oldN[3], const f64 oldCA[3], const f64 oldC[3]) {
    GroupRecord *G = PDB[layer].groups[g];
    f64(*a)[3] = G->coords();
    // Without a complete old backbone there is no frame to carry from, so everything from slot 3
    // on is marked unplaced.
    if (IsUndefinedCoord(oldN) || IsUndefinedCoord(oldCA) || IsUndefinedCoord(oldC)) {
        for (u32 s = 3; s < G->atomCount; ++s)
            a[s][0] = a[s][1] = a[s][2] = kUndefinedCoord;
    } else {
        LoopFrame before{}, after{};
        // Both frames use the order CA, N, C, so an atom keeps its position relative to the
        // backbone when it goes into one and out of the other.
        before.Set(oldCA, oldN, oldC);
        after.Set(a[1], a[0], a[2]);
        for (u32 s = 3; s < G->atomCount; ++s) {
            // The undefined marker must not be rotated, or it would turn into an ordinary-looking
            // coordinate that later tests accept.
            if (IsUndefinedCoord(a[s])) continue;
            before.ToFrame(a[s]);
            after.FromFrame(a[s]);
        }
    }
    // O and CB are recomputed even after a rigid carry: O depends on the next residue, which may
    // have moved differently, and CB on the new backbone angles.
    RebuildLoopOxygen(layer, g);
    RebuildLoopCB(layer, g);
}

namespace {

// One torsion axis of a loop being closed: phi (which 0, N -> CA) or psi (which 1, CA -> C)
// of group g.
struct LoopAxis {
    u16 g;
    // Doubles as the slot of the axis's first atom, the second being slot which + 1.
    u16 which;
    bool Get(i16 layer, f64 o[3], f64 u[3]) const {
        f64(*a)[3] = Xyz(layer, g);
        Copy3(o, a[which]);
        for (int c = 0; c < 3; ++c)
            u[c] = a[which + 1][c] - o[c];
        const f64 len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        // Coinciding atoms give no direction. Written as a negated comparison, the test also
        // rejects a NaN length.
        if (!(len > 1e-6)) return false;
        for (int c = 0; c < 3; ++c)
            u[c] /= len;
        return true;
    }
    // Turns what lies after the axis up to group last (and the extra points) by angle.
    void Turn(i16 layer, u16 last, f64 angle, f64 (*extra)[3], int nExtra) const {
        f64 o[3], u[3];
        // The axis is read before any atom moves, and the turn leaves the two atoms on it where
        // they are.
        if (!Get(layer, o, u)) return;
        const f64 c = std::cos(angle), s = std::sin(angle);
        const GroupRecord *G = PDB[layer].groups[g];
        f64(*a)[3] = Xyz(layer, g);
        // phi moves C and the side chain of g, psi its O; both move the rest.
        for (u32 slot = which == 0 ? 2 : 3; slot < G->atomCount; ++slot) {
            // Psi turns only O within its own residue; the side chain hangs on CA, before the
            // axis, and must stay.
            if (which == 1 && slot > 3) break;
            if (!IsUndefinedCoord(a[slot])) RotateAbout(a[slot], o, u, c, s);
        }
        for (u16 h = static_cast<u16>(g + 1); h <= last; ++h) {
            const GroupRecord *H = PDB[layer].groups[h];
            f64(*b)[3] = Xyz(layer, h);
            for (u32 slot = 0; slot < H->atomCount; ++slot)
                if (!IsUndefinedCoord(b[slot])) RotateAbout(b[slot], o, u, c, s);
        }
        for (int k = 0; k < nExtra; ++k)
            RotateAbout(extra[k], o, u, c, s);
    }
};

// Solves the n x n system m x = b in place (Gaussian elimination with partial pivoting).
bool SolveSmall(f64 m[6][6], f64 b[6], int n) {
    // Overwrites both arguments: m is reduced to a triangle and b ends as the solution. For rows
    // (0,2) and (1,1) with b = (4,3), the rows are swapped, then x1 = 4/2 = 2 and x0 = 3 - 2 = 1.
    for (int col = 0; col < n; ++col) {
        int piv = col;
        for (int r = col + 1; r < n; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[piv][col])) piv = r;
        // A vanishing or NaN pivot means no usable solution; b is then half reduced and must not
        // be used.
        if (!(std::fabs(m[piv][col]) > 1e-14)) return false;
        std::swap(m[piv], m[col]);
        std::swap(b[piv], b[col]);
        for (int r = col + 1; r < n; ++r) {
            const f64 f = m[r][col] / m[col][col];
            for (int k = col; k < n; ++k)
                m[r][k] -= f * m[col][k];
            b[r] -= f * b[col];
        }
    }
    for (int r = n - 1; r >= 0; --r) {
        for (int k = r + 1; k < n; ++k)
            b[r] -= m[r][k] * b[k];
        b[r] /= m[r][r];
    }
    return true;
}

} // namespace

// Moves groups first + 1 to first + span - 1 by their torsions alone, so bond lengths and angles
// inside the loop are kept, while both anchors stay fixed. With first 10 and span 5, groups 11 to
// 14 move towards anchor 15 about 8 axes. Returns the remaining deviation. The layer is changed
// even when the loop does not close, so the caller must check the result and keep a copy if it
// wants the old coordinates.
f64 CloseLoopOntoAnchor(i16 layer, u16 first, u16 span, u32 rounds) {
    // With a span below 2 there is no residue between the anchors, hence nothing to close.
    if (span < 2) return 0.0;
    const u16 last = static_cast<u16>(first + span - 1);
    const u16 anchor = static_cast<u16>(first + span);
    f64(*z)[3] = Xyz(layer, anchor);
    f64(*l)[3] = Xyz(layer, last);
    // The N and CA the last loop residue would bond to with ideal geometry: they move with
    // the loop and are brought onto the anchor's own N and CA.
    const f64 psi = torchk(l[0][0], l[0][1], l[0][2], l[1][0], l[1][1], l[1][2], l[2][0], l[2][1],
                           l[2][2], z[0][0], z[0][1], z[0][2]);
    // The torsion towards the anchor's real N is kept, so the virtual N starts on that side; a
    // value beyond 360 counts as undefined and becomes 180.
    const auto np = AddAtomC(l[2][0], l[2][1], l[2][2], l[1][0], l[1][1], l[1][2], l[0][0], l[0][1],
                             l[0][2], 1.335, 116.6, std::fabs(psi) > 360 ? 180.0 : psi);
    // The 180 degree torsion makes the closing peptide bond trans.
    const auto cap = AddAtomC(np[0], np[1], np[2], l[2][0], l[2][1], l[2][2], l[1][0], l[1][1],
                              l[1][2], 1.449, 121.9, 180.0);
    f64 virt[2][3] = {{np[0], np[1], np[2]}, {cap[0], cap[1], cap[2]}};
    const f64 *target[2] = {z[0], z[1]};
    // Root mean square of the two misses: 3 and 4 apart give sqrt((9 + 16) / 2) = 3.54.
    const auto deviation = [&]() {
        return std::sqrt((Dist2(virt[0], target[0]) + Dist2(virt[1], target[1])) / 2.0);
    };
    std::vector<LoopAxis> axes;
    for (u16 g = static_cast<u16>(first + 1); g <= last; ++g)
        for (u16 which = 0; which < 2; ++which)
            axes.push_back(LoopAxis{g, which});
    constexpr f64 kDone = 1e-4;
    f64 dev = deviation();
    // Cyclic coordinate descent brings the ends together from far away ...
    for (u32 r = 0; r < rounds && dev > 0.05; ++r) {
        for (const LoopAxis &ax : axes) {
            f64 o[3], u[3];
            // A degenerate axis is skipped for this round only and tried again in the next.
            if (!ax.Get(layer, o, u)) continue;
            // The best turn about the axis for the moving points against their targets.
            f64 num = 0, den = 0;
            for (int k = 0; k < 2; ++k) {
                f64 rr[3], ff[3];
                for (int c = 0; c < 3; ++c) {
                    rr[c] = virt[k][c] - o[c];
                    ff[c] = target[k][c] - o[c];
                }
                // The part along the axis is removed, because a turn about the axis cannot change
                // it.
                const f64 rd = rr[0] * u[0] + rr[1] * u[1] + rr[2] * u[2];
                const f64 fd = ff[0] * u[0] + ff[1] * u[1] + ff[2] * u[2];
                for (int c = 0; c < 3; ++c) {
                    rr[c] -= rd * u[c];
                    ff[c] -= fd * u[c];
                }
                num += u[0] * (rr[1] * ff[2] - rr[2] * ff[1]) +
                       u[1] * (rr[2] * ff[0] - rr[0] * ff[2]) +
                       u[2] * (rr[0] * ff[1] - rr[1] * ff[0]);
                den += rr[0] * ff[0] + rr[1] * ff[1] + rr[2] * ff[2];
            }
            // num sums the sine parts and den the cosine parts of both points, so atan2 gives the
            // one angle that minimises their summed squared distance. For u = (0,0,1), a point at
            // (1,0,0) and its target at (0,1,0), num = 1 and den = 0 give 90 degrees.
            const f64 angle = std::atan2(num, den);
            if (std::fabs(angle) > 1e-12) ax.Turn(layer, last, angle, virt, 2);
        }
        dev = deviation();
    }
    // ... and damped least squares over all torsions at once finishes the closure (the
    // smallest torsion changes that remove the remaining deviation).
    const int m = static_cast<int>(axes.size());
    // J has 6 rows (x, y, z of the virtual N, then of the virtual CA) and one column per torsion,
    // stored row by row.
    std::vector<f64> J(6u * m), step(m);
    for (u32 it = 0; it < 100 && dev > kDone; ++it) {
        // Holds the remaining miss first; SolveSmall then replaces it by the solution that the
        // step is built from.
        f64 res[6];
        for (int k = 0; k < 2; ++k)
            for (int c = 0; c < 3; ++c)
                res[3 * k + c] = target[k][c] - virt[k][c];
        for (int a = 0; a < m; ++a) {
            f64 o[3], u[3];
            // A zero axis yields a zero column, so this torsion gets a zero step and is not
            // turned.
            if (!axes[a].Get(layer, o, u)) u[0] = u[1] = u[2] = 0;
            for (int k = 0; k < 2; ++k) {
                const f64 d[3] = {virt[k][0] - o[0], virt[k][1] - o[1], virt[k][2] - o[2]};
                // The velocity of the point per radian about the axis: the cross product of u and
                // its offset from the axis.
                J[(3 * k + 0) * m + a] = u[1] * d[2] - u[2] * d[1];
                J[(3 * k + 1) * m + a] = u[2] * d[0] - u[0] * d[2];
                J[(3 * k + 2) * m + a] = u[0] * d[1] - u[1] * d[0];
            }
        }
        f64 A[6][6];
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) {
                // The small diagonal term keeps the 6 x 6 system solvable when the torsions cannot
                // move the ends in all six directions, as in a one-residue loop with only 2 axes.
                f64 sum = i == j ? 1e-3 : 0.0;
                for (int a = 0; a < m; ++a)
                    sum += J[i * m + a] * J[j * m + a];
                A[i][j] = sum;
            }
        if (!SolveSmall(A, res, 6)) break;
        f64 largest = 0;
        for (int a = 0; a < m; ++a) {
            step[a] = 0;
            for (int i = 0; i < 6; ++i)
                step[a] += J[i * m + a] * res[i];
            largest = std::max(largest, std::fabs(step[a]));
        }
        // The linear model holds only for small turns, so the whole step is shrunk to at most 0.2
        // radian per torsion, keeping its direction: a largest step of 0.5 is scaled by 0.4.
        const f64 scale = largest > 0.2 ? 0.2 / largest : 1.0;
        // Going from the last axis to the first, each turn moves only what lies after it, so the
        // axes still to come stand where J was computed.
        for (int a = m - 1; a >= 0; --a)
            if (step[a] != 0) axes[a].Turn(layer, last, step[a] * scale, virt, 2);
        dev = deviation();
    }
    return dev;
}

// Only measures, changing nothing. The anchors and all loop groups must have N, CA and C placed
// for the numbers to mean anything.
LoopClosureGeometry MeasureLoopClosure(i16 layer, u16 first, u16 span) {
    LoopClosureGeometry m{};
    const u16 last = static_cast<u16>(first + span - 1);
    const u16 anchor = static_cast<u16>(first + span);
    m.startCN = std::sqrt(Dist2(Xyz(layer, first)[2], Xyz(layer, static_cast<u16>(first + 1))[0]));
    f64(*l)[3] = Xyz(layer, last);
    f64(*z)[3] = Xyz(layer, anchor);
    m.endCN = std::sqrt(Dist2(l[2], z[0]));
    m.endCACN =
        CalcAngle(l[1][0], l[1][1], l[1][2], l[2][0], l[2][1], l[2][2], z[0][0], z[0][1], z[0][2]);
    m.endCNCA =
        CalcAngle(l[2][0], l[2][1], l[2][2], z[0][0], z[0][1], z[0][2], z[1][0], z[1][1], z[1][2]);
    // The worst values start at the ideal and are replaced only by a larger deviation, but hold
    // the distance itself: CA-CA distances of 3.7 and 3.95 leave 3.95.
    m.worstCACA = 3.8;
    m.worstBondCN = 1.335;
    // Runs from the first anchor up to the last loop residue, so the joints at both anchors are
    // included.
    for (u16 g = first; g < anchor; ++g) {
        f64(*a)[3] = Xyz(layer, g);
        f64(*b)[3] = Xyz(layer, static_cast<u16>(g + 1));
        const f64 caca = std::sqrt(Dist2(a[1], b[1]));
        const f64 cn = std::sqrt(Dist2(a[2], b[0]));
        if (std::fabs(caca - 3.8) > std::fabs(m.worstCACA - 3.8)) m.worstCACA = caca;
        if (std::fabs(cn - 1.335) > std::fabs(m.worstBondCN - 1.335)) m.worstBondCN = cn;
    }
    return m;
}

// Accepts C-N bonds from 1.285 to 1.385 and CA-CA distances from 3.7 to 3.9. A cis peptide, with
// its CA atoms about 3 apart, is therefore refused.
bool LoopJoinsAnchors(i16 layer, u16 first, u16 span) {
    const LoopClosureGeometry g = MeasureLoopClosure(layer, first, span);
    return std::fabs(g.worstBondCN - 1.335) <= 0.05 && std::fabs(g.startCN - 1.335) <= 0.05 &&
           std::fabs(g.endCN - 1.335) <= 0.05 && std::fabs(g.worstCACA - 3.8) <= 0.1;
}

// Counts atom pairs, not residues, between the loop without its anchors and the whole layer,
// including groups that are not amino acids.
u32 LoopCloseContactCount(i16 layer, u16 first, u16 span, f64 limit) {
    const LayerRecord &L = PDB[layer];
    const f64 limit2 = limit * limit;
    const u32 from = first + 1u,
              to = std::min<u32>(static_cast<u32>(first) + span - 1u, L.nbGroups - 1u);
    u32 n = 0;
    for (u32 t = from; t <= to; ++t) {
        const GroupRecord *T = L.groups[t];
        if (!IsAminoAcidKind(T->kind) || (T->flags & (kGroupOXT | kGroupHHT))) continue;
        for (u32 s = 0; s < L.nbGroups; ++s) {
            // each pair of two loop groups once
            if (s == t || (s >= from && s <= to && s < t)) continue;
            const GroupRecord *S = L.groups[s];
            if (S->flags & (kGroupOXT | kGroupHHT)) continue;
            // Groups whose second atoms are more than 20 apart (400 squared) are skipped for
            // speed. When either of these atoms is missing or unplaced, the pair is compared in
            // full.
            if (S->atomCount > 1 && T->atomCount > 1 && !IsUndefinedCoord(S->coords()[1]) &&
                !IsUndefinedCoord(T->coords()[1]) && Dist2(S->coords()[1], T->coords()[1]) > 400.0)
                continue;
            for (u32 a = 0; a < T->atomCount; ++a) {
                const f64 *p = T->coords()[a];
                if (IsUndefinedCoord(p)) continue;
                for (u32 b = 0; b < S->atomCount; ++b) {
                    const f64 *q = S->coords()[b];
                    if (IsUndefinedCoord(q) || Dist2(p, q) >= limit2) continue;
                    // the peptide bond of neighbours, a disulfide
                    const bool peptide =
                        (s == t + 1 && a == 2 && b == 0) || (t == s + 1 && a == 0 && b == 2);
                    // Slot 5 is the cysteine's sulphur, after CB. Only the bonds themselves are
                    // excused: a CA and the next residue's N, about 2.4 apart, do count once limit
                    // is larger than that.
                    const bool disulfide = T->kind == 'C' && S->kind == 'C' && a == 5 && b == 5;
                    if (!peptide && !disulfide) ++n;
                }
            }
        }
    }
    return n;
}

// Tests the CA of groups first to first + span - 1, so the N-terminal anchor is included and the
// other one is not, against the CB of every other amino acid. A glycine is represented by its CA
// with the tighter limit 2.9 (8.41 squared) instead of 3.4 (11.56).
i16 LoopCACBClashCount(i16 layer, u16 first, u16 span) {
    const LayerRecord &L = PDB[layer];
    i32 n = 0;
    for (u32 t = first; t < static_cast<u32>(first) + span; ++t) {
        const f64 *ca = L.groups[t]->coords()[1];
        for (u32 s = 0; s < L.nbGroups; ++s) {
            if (s == t) continue;
            const GroupRecord *S = L.groups[s];
            if (!IsAminoAcidKind(S->kind)) continue;
            const bool gly = S->kind == 'G';
            const u16 atom = gly ? 1 : 4;
            if (atom >= S->atomCount) continue;
            const f64 *p = S->coords()[atom];
            if (!IsUndefinedCoord(p) && !IsUndefinedCoord(ca) &&
                Dist2(ca, p) < (gly ? 8.41 : 11.56))
                ++n;
        }
    }
    // Capped so that a large count cannot turn negative in the 16-bit result.
    return static_cast<i16>(std::min<i32>(n, 32767));
}

// Replaces the layer's H-bond list by the contacts of the whole layer, so earlier H-bonds are
// lost. Each record runs from the CA of one residue (donor) to the CB of another (acceptor). Two
// close glycines appear twice, once in each direction. The list stops at 1024 entries, so that
// result can mean more contacts.
u32 ComputeCACBclashes(i16 layer) {
    LayerRecord &L = PDB[layer];
    HbondListFree(layer);
    constexpr u32 kMaxEntries = 1024;
    for (u32 g = 0; g < L.nbGroups && L.nbHbonds < kMaxEntries; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!IsAminoAcidKind(G->kind) || G->atomCount < 2) continue;
        const bool glycine = G->kind == 'G';
        const u16 atom = glycine ? 1 : 4;
        if (atom >= G->atomCount) continue;
        const f64 *p = G->coords()[atom];
        if (IsUndefinedCoord(p)) continue;
        const f64 limit = glycine ? 8.41 : 11.56;
        for (u32 h = 0; h < L.nbGroups && L.nbHbonds < kMaxEntries; ++h) {
            const GroupRecord *H = L.groups[h];
            if (h == g || !IsAminoAcidKind(H->kind) || H->atomCount < 2) continue;
            const f64 *ca = H->coords()[1];
            if (IsUndefinedCoord(ca)) continue;
            const f64 d2 = Dist2(ca, p);
            if (d2 >= limit) continue;
            // When the list cannot grow, the contacts found so far stay in it and their number is
            // returned.
            if (HbondListMakeRoom(layer) != 0) return L.nbHbonds;
            HBondRecord &r = L.hbonds[L.nbHbonds];
            r = HBondRecord{};
            r.donorGroup = static_cast<u16>(h);
            r.acceptorGroup = static_cast<u16>(g);
            r.donorAtom = 1;
            r.acceptorAtom = atom;
            r.color = HbondNamedColor(kNamedClash);
            r.shown = 1;
            r.distance = std::sqrt(d2);
            ++L.nbHbonds;
        }
    }
    HbondListTrim(layer);
    return L.nbHbonds;
}

// Also changes the selection: every matching group becomes selected and all others are deselected.
// Returns the first match, or nbGroups when there is none, so compare the result with nbGroups
// before using it as an index.
u16 FindResiduePos(i16 layer, const char *name, char chain, i32 number) {
    LayerRecord &L = PDB[layer];
    u16 found = L.nbGroups;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        G->flags &= ~static_cast<u32>(kGroupScratch);
        // atoi stops at the first non-digit, so residues 52 and 52A both match number 52; both are
        // selected and the first one is returned.
        const bool match = std::strncmp(G->name, name, 3) == 0 && std::atoi(G->resNum) == number &&
                           G->chain == chain;
        if (match) {
            G->flags |= kGroupSelected | kGroupScratch;
            if (found == L.nbGroups) found = static_cast<u16>(g);
        } else {
            G->flags &= ~static_cast<u32>(kGroupSelected);
        }
        G->flags &= ~static_cast<u32>(kGroupScratch);
    }
    return found;
}

// The exact four-column comparison comes first, so a name given with its columns is not confused
// with another that differs only in blanks. "CA" is padded to "CA  "; if no atom has that name,
// the blank-free comparison finds " CA ". Returns kNone16 when nothing matches.
u16 GetAtomIndexFromName(i16 layer, u16 group, const char *name) {
    const GroupRecord *G = PDB[layer].groups[group];
    const AtomRecord *atoms = PDB[layer].atoms[group];
    if (!atoms || !name) return kNone16;
    char want[4] = {' ', ' ', ' ', ' '};
    for (int k = 0; k < 4 && name[k]; ++k)
        want[k] = name[k];
    for (u32 s = 0; s < G->atomCount; ++s)
        if (std::memcmp(atoms[s].name, want, 4) == 0) return static_cast<u16>(s);
    // A name written without its PDB columns ("CA" for " CA ") is compared without blanks.
    const auto bare = [](const char *t, size_t n) {
        std::string b;
        for (size_t k = 0; k < n && t[k]; ++k)
            if (t[k] != ' ') b += t[k];
        return b;
    };
    const std::string target = bare(name, 4);
    // A name of blanks only would otherwise match an atom with a blank name.
    if (target.empty()) return kNone16;
    for (u32 s = 0; s < G->atomCount; ++s)
        if (bare(atoms[s].name, 4) == target) return static_cast<u16>(s);
    return kNone16;
}

// Marks neighbouring residues of one chain as bonded when at least one of them has no backbone
// position, where a distance could not show the bond. Pairs with coordinates on both sides are
// left as they are. Returns the number of joins added.
u32 LinkUnplacedResidues(i16 layer) {
    if (!LayerHasGroups(layer)) return 0;
    LayerRecord &L = PDB[layer];
    auto residue = [&](u32 g) {
        const GroupRecord *G = L.groups[g];
        return IsAminoAcidKind(G->kind) && !(G->flags & (kGroupOXT | kGroupHHT)) &&
               G->atomCount >= 3;
    };
    auto unplaced = [&](u32 g) {
        const f64(*x)[3] = L.groups[g]->coords();
        // A residue with even one of N, CA and C placed does not count as unplaced.
        return IsUndefinedCoord(x[0]) && IsUndefinedCoord(x[1]) && IsUndefinedCoord(x[2]);
    };
    u32 joins = 0;
    for (u32 g = 1; g < L.nbGroups; ++g) {
        GroupRecord *P = L.groups[g - 1], *G = L.groups[g];
        if (!residue(g - 1) || !residue(g) || P->chain != G->chain) continue;
        if (!unplaced(g - 1) && !unplaced(g)) continue;
        // Skipped only when both sides carry the link; a one-sided link is completed and counted.
        if ((P->flags & kGroupBondedNext) && (G->flags & kGroupBondedPrev)) continue;
        P->flags |= kGroupBondedNext;
        G->flags |= kGroupBondedPrev;
        ++joins;
    }
    return joins;
}

// Replaces the whole set, so a function left null in the new one switches that score off.
void InstallLoopScoring(const LoopScoringFunctions &functions) {
    gScoring = functions;
}

const LoopScoringFunctions &LoopScoring() {
    return gScoring;
}

void CountLoopAngles(i16 layer, u16 first, u16 span) {
    // The counters start at zero and are stored in any case, so a loop that cannot be counted does
    // not keep the numbers of the previous one.
    u16 c[4] = {0, 0, 0, 0};
    // The range ends one residue before the last loop residue: first 10 and span 5 count groups 11
    // to 13. A span of 3 is the shortest that leaves a residue to count.
    if (gScoring.ramaCounts && span >= 3)
        gScoring.ramaCounts(layer, static_cast<u16>(first + 1), static_cast<u16>(first + span - 2),
                            gRebuiltLoop.sequence, c);
    gRebuiltLoop.badPhiPsi = static_cast<i16>(c[0]);
    gRebuiltLoop.badGX = static_cast<i16>(c[1]);
    gRebuiltLoop.weakXP = static_cast<i16>(c[2]);
    gRebuiltLoop.badXP = static_cast<i16>(c[3]);
}

f32 LoopForceFieldEnergy(i16 layer, u16 first, u16 span) {
    // Zero here means that no force field is installed, not a favourable energy.
    if (!gScoring.forceFieldEnergy) return 0.0f;
    f32 e = gScoring.forceFieldEnergy(layer, first, span);
    // The negated test also catches NaN. 999999872 is the f32 value nearest to the limit, so the
    // result stays within nine digits before the point.
    if (!(e <= 999999900.0f)) e = 999999872.0f;
    return e;
}

LoopForceFieldScope::LoopForceFieldScope(i16 layer, u16 first, u16 span) {
    // Opens only when the closing function exists too, and open_ remembers whether it succeeded,
    // so the destructor never closes what was not opened.
    if (gScoring.openForceField && gScoring.closeForceField)
        open_ = gScoring.openForceField(layer, first, span);
}

LoopForceFieldScope::~LoopForceFieldScope() {
    if (open_) gScoring.closeForceField();
}

std::FILE *NewLoopListFile(std::string *path) {
    // The number is advanced before anything can fail, so a failed attempt uses up its name.
    ++gNbLoopsDone;
    char name[32];
    std::snprintf(name, sizeof name, "_loops_%u", static_cast<unsigned>(gNbLoopsDone));
    const std::string p = SetFilePath(gTempParID, name);
    if (p.empty()) { // SetFilePath said why
        NoteFailedWrite();
        return nullptr;
    }
    std::remove(p.c_str());
    // The caller owns the file and must close it. Binary mode keeps byte offsets equal to what was
    // written, and "w+" lets the list be read back and its first line rewritten.
    std::FILE *f = std::fopen(p.c_str(), "w+b");
    if (!f) {
        ReportFailedWrite(FileNote("Can't open result file", p, errno).c_str());
        return nullptr;
    }
    // Set only on success; after a failure the caller's path is unchanged.
    if (path) *path = p;
    return f;
}

void WriteLoopCountLine(std::FILE *f, bool database, u32 count) {
    // Rewrites the first line in place, so it must keep its length: zero is written as nine digits
    // and other counts are padded to nine, 37 with seven blanks before it. The file position is
    // then just after this line, so seek to the end before appending.
    std::fseek(f, 0, SEEK_SET);
    if (count == 0)
        std::fprintf(f, "%s 000000000. ormex 260\n", database ? "#Loop" : "#LOOP");
    else
        std::fprintf(f, "%s %9lu. ormex 260\n", database ? "#Loop" : "#LOOP",
                     static_cast<unsigned long>(count));
}

f32 AnchorDistance(i16 layer, u16 first, u16 span) {
    return static_cast<f32>(
        std::sqrt(Dist2(Xyz(layer, first)[1], Xyz(layer, static_cast<u16>(first + span))[1])));
}

// Writes three lines: the letters of the residues between the anchors, the index and residue
// number of the first of them, and the CA-CA distance of the anchors. With first 10 and span 5
// these are the letters of groups 11 to 14, then 11 with its residue number.
void WriteLoopSegmentLines(std::FILE *f, i16 layer, u16 first, u16 span) {
    for (u32 g = first + 1u; g < static_cast<u32>(first) + span; ++g)
        std::fputc(PDB[layer].groups[g]->kind, f);
    std::fputc('\n', f);
    std::fprintf(f, "%d %d\n", first + 1, std::atoi(PDB[layer].groups[first + 1]->resNum));
    std::fprintf(f, "%6.3f\n", static_cast<f64>(AnchorDistance(layer, first, span)));
}

namespace {

// The O slot must exist but may be unplaced; only N, CA and C need coordinates.
bool BackboneOf(const GroupRecord *G) {
    if (G->atomCount < 4) return false;
    for (int s = 0; s < 3; ++s)
        if (IsUndefinedCoord(G->coords()[s])) return false;
    return true;
}

} // namespace

bool LoopAnchorsDefined(i16 layer, u16 first, u16 span) {
    const LayerRecord &L = PDB[layer];
    // The sum is formed in 32 bits, so a large first and span cannot wrap round to a valid index.
    if (static_cast<u32>(first) + span >= L.nbGroups) return false;
    // Loop residues need only room for N, CA, C and O, since their positions may still be missing;
    // the anchors must have real coordinates.
    for (u32 g = first + 1u; g < static_cast<u32>(first) + span; ++g)
        if (L.groups[g]->atomCount < 4) return false;
    return BackboneOf(L.groups[first]) && BackboneOf(L.groups[first + span]);
}

} // namespace ormex
