// The ribbon path: spline bases, guide frames and the runs of bonded residues.
#include "render/ribbon_path.h"

#include <cmath>

#include "model/records.h"
#include "platform/platform.h"
#include "render/ribbon_shapes.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

// Builds the path that a ribbon follows and evaluates it as a cubic B-spline. InitMatrices must
// run before SpanBasisMatrix is used, since it fills the matrices with the step size already
// multiplied in. RibbonWalk keeps a window of four guide frames: FindRun finds a run, StartRun
// fills the first three frames, NextFrame adds the fourth and Shift moves the window on by one
// residue. Basis picks the matrix for the span and Rows gives the control points from which a
// SplineSpan is made. The walk's state ties these together: NextFrame raises it at the end of a
// run, and the value 1 tells the caller to look for another.
Matrix44 M1, M_2, M_1, M_prevlast, M_last;
Matrix44 M;
i16 NB_SEG = 3;

namespace {

constexpr int kN = 0, kCA = 1, kC = 2, kO = 3;

// The B-spline bases (rows t^3, t^2, t, 1; columns control point 1 to 4), times 6 or 12.
constexpr f64 kInner[4][4] = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 0, 3, 0}, {1, 4, 1, 0}};
// At t = 0 the weights are 12/12, 0, 0, 0, so a run starts exactly on its first control point.
constexpr f64 kFirst[4][4] = {{-12, 21, -11, 2}, {36, -54, 18, 0}, {-36, 36, 0, 0}, {12, 0, 0, 0}};
constexpr f64 kSecond[4][4] = {{-3, 7, -6, 2}, {9, -15, 6, 0}, {-9, 3, 6, 0}, {3, 7, 2, 0}};
constexpr f64 kPrevLast[4][4] = {{-2, 6, -7, 3}, {6, -12, 6, 0}, {-6, 0, 6, 0}, {2, 8, 2, 0}};
// At t = 1 the columns add up to 0, 0, 0 and 12, so the curve ends exactly on the fourth control
// point.
constexpr f64 kLast[4][4] = {{-2, 11, -21, 12}, {6, -15, 9, 0}, {-6, -3, 9, 0}, {2, 7, 3, 0}};

// dst := E(delta) x (B / divisor), the entries of both in single precision.
void Premultiply(Matrix44 dst, const f64 b[4][4], f64 divisor, f64 delta) {
    Matrix44 e, bb;
    const f64 d3 = delta * delta * delta, d2 = delta * delta;
    LoadMatrix(e, 0, static_cast<f32>(6 * d3), 0, 0, 0);
    LoadMatrix(e, 1, static_cast<f32>(6 * d3), static_cast<f32>(2 * d2), 0, 0);
    LoadMatrix(e, 2, static_cast<f32>(d3), static_cast<f32>(d2), static_cast<f32>(delta), 0);
    LoadMatrix(e, 3, 0, 0, 0, 1);
    for (i16 r = 0; r < 4; ++r)
        LoadMatrix(bb, r, static_cast<f32>(b[r][0] / divisor), static_cast<f32>(b[r][1] / divisor),
                   static_cast<f32>(b[r][2] / divisor), static_cast<f32>(b[r][3] / divisor));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            f64 s = 0;
            for (int k = 0; k < 4; ++k)
                s += e[r][k] * bb[k][c];
            dst[r][c] = s;
        }
}

const f64 *Slot(const GroupRecord *g, int s) {
    return g->coords()[s];
}

f64 ClassWidth(u16 cls) {
    const RibbonPrefs &r = *Ribbons_Prefs;
    return cls == kRibbonHelix ? r.helixWidth : cls == kRibbonStrand ? r.strandWidth : r.coilWidth;
}

f64 Norm(const f64 v[3]) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

void Cross(f64 out[3], const f64 a[3], const f64 b[3]) {
    // The results are held in temporaries, so out may be the same array as a or b.
    const f64 x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2],
              z = a[0] * b[1] - a[1] * b[0];
    out[0] = x, out[1] = y, out[2] = z;
}

// v / |v|, or `fallback` made unit when v has no direction.
void UnitOr(f64 v[3], const f64 fallback[3]) {
    f64 n = Norm(v);
    // Written as a negated comparison so that a NaN length also takes the fallback, which must
    // itself have a non-zero length.
    if (!(n > 1e-12) || !std::isfinite(n)) {
        for (int k = 0; k < 3; ++k)
            v[k] = fallback[k];
        n = Norm(v);
    }
    for (int k = 0; k < 3; ++k)
        v[k] /= n;
}

} // namespace

// NB_SEG and the matrices depend on the same step, so they are set together, and this has to run
// again after pathSubdivision changes. Without preferences the finer step is used.
void InitMatrices() {
    const bool fine = Ribbons_Prefs && Ribbons_Prefs->pathSubdivision != 1;
    const f64 delta = fine ? 0.125 : 0.2;
    NB_SEG = fine ? 6 : 3;
    Premultiply(M1, kInner, 6, delta);
    Premultiply(M_2, kFirst, 12, delta);
    Premultiply(M_1, kSecond, 12, delta);
    Premultiply(M_prevlast, kPrevLast, 12, delta);
    Premultiply(M_last, kLast, 12, delta);
}

const Matrix44 &SpanBasisMatrix(SpanBasis b) {
    switch (b) {
    case kBasisFirst:
        return M_2;
    case kBasisSecond:
        return M_1;
    case kBasisPrevLast:
        return M_prevlast;
    case kBasisLast:
        return M_last;
    default:
        return M1;
    }
}

SplineSpan::SplineSpan(const Matrix44 &basis, const f64 (*rows)[3]) {
    Matrix44 g;
    for (i16 k = 0; k < 4; ++k) {
        LoadPartialMatrix(g, k, static_cast<f32>(rows[k][0]), static_cast<f32>(rows[k][1]),
                          static_cast<f32>(rows[k][2]));
        // The weight column of 1 passes through the basis like a coordinate. Since the basis
        // weights sum to 1, Point divides by a value near 1, which takes out single-precision
        // rounding.
        g[k][3] = 1;
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            f64 s = 0;
            for (int k = 0; k < 4; ++k)
                s += basis[r][k] * g[k][c];
            m_[r][c] = s;
        }
}

void SplineSpan::Point(f64 out[3]) const {
    for (int k = 0; k < 3; ++k)
        out[k] = m_[3][k] / m_[3][3];
}

// Rows are updated from the point upwards, because each must add the old value of the row above
// it. For t^3 with step 1, rows 6, 6, 1, 0 give the points 1, 8 and 27 in turn.
void SplineSpan::Step() {
    for (int c = 0; c < 4; ++c) {
        m_[3][c] += m_[2][c];
        m_[2][c] += m_[1][c];
        m_[1][c] += m_[0][c];
    }
}

bool RibbonBackboneDefined(const GroupRecord *g) {
    if (!g || g->atomCount < 4) return false;
    for (int s = 0; s < 4; ++s) {
        const f64 *p = g->coords()[s];
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]) ||
            IsUndefinedCoord(p))
            return false;
    }
    return true;
}

// An invalid layer or one without groups leaves n at 0, so Group returns null and FindRun returns
// false.
RibbonWalk::RibbonWalk(i16 l, bool s) : layer(l), solid(s) {
    n = (l >= 0 && l < kMaxLayers && PDB[l].groups) ? PDB[l].nbGroups : 0;
    background = Color2Index(Q3DbgColor);
}

GroupRecord *RibbonWalk::Group(i32 k) const {
    return (k >= 0 && k < static_cast<i32>(n)) ? PDB[layer].groups[k] : nullptr;
}

bool RibbonWalk::Bonded(i32 k) const {
    const GroupRecord *a = Group(k);
    if (!a || k + 1 >= static_cast<i32>(n) || !(a->flags & kGroupBondedNext)) return false;
    return RibbonBackboneDefined(a) && RibbonBackboneDefined(Group(k + 1));
}

// Searches onwards from the current i and never goes back, so a run that has been walked is not
// found again.
bool RibbonWalk::FindRun() {
    while (i < static_cast<i32>(n) && !Bonded(i))
        ++i;
    if (i >= static_cast<i32>(n)) return false;
    runStart = i;
    return true;
}

// Makes the frame between residues a and b. The cross product c is normal to the plane of A, B and
// O, and d lies in that plane at right angles to the line from A to B, giving the ribbon's width
// direction. Both residues need a defined backbone.
void RibbonWalk::Guide(i32 a, i32 b, f64 centreOut[3], f64 sideOut[3], bool first) {
    const GroupRecord *ga = Group(a);
    const GroupRecord *gb = Group(b);
    const f64 *A = Slot(ga, kCA);
    const f64 *B = Slot(gb, kCA);
    const f64 *O = Slot(gb, kO);
    f64 av[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
    const f64 bv[3] = {O[0] - A[0], O[1] - A[1], O[2] - A[2]};
    f64 c[3], d[3];
    Cross(c, av, bv);
    static const f64 xAxis[3] = {1, 0, 0};
    f64 axis[3] = {av[0], av[1], av[2]};
    UnitOr(axis, xAxis);
    f64 perp[3];
    StablePerpendicular(perp, axis);
    UnitOr(c, perp); // an oxygen on the line of the two alpha carbons gives no plane
    Cross(d, c, axis);
    UnitOr(d, perp);
    for (int k = 0; k < 3; ++k)
        centreOut[k] = (A[k] + B[k]) / 2;
    // In a helix the centre is moved 1.75 along the plane normal, away from the line between the
    // alpha carbons.
    if (gb->flags & kGroupHelix)
        for (int k = 0; k < 3; ++k)
            centreOut[k] += 1.75 * c[k];
    // The line ribbon spans factors -1 to 1, so half the width is enough: a width of 3 gives a
    // side of 1.5 and lines from -1.5 to 1.5.
    const f64 w = ClassWidth(RibbonClassOf(gb)) * (solid ? 1.0 : 0.5);
    for (int k = 0; k < 3; ++k)
        sideOut[k] = w * d[k];
    // A side pointing against the previous one is reversed, otherwise the ribbon would twist by
    // half a turn between neighbours. The stored side is the one after reversal, so the comparison
    // carries along the run.
    if (!first &&
        sideOut[0] * previousSide[0] + sideOut[1] * previousSide[1] + sideOut[2] * previousSide[2] <
            0)
        for (int k = 0; k < 3; ++k)
            sideOut[k] = -sideOut[k];
    for (int k = 0; k < 3; ++k)
        previousSide[k] = sideOut[k];
}

void RibbonWalk::MoveFrame(int to, int from, const f64 onto[3]) {
    for (int k = 0; k < 3; ++k) {
        centre[to][k] = onto[k];
        side[to][k] = side[from][k];
    }
}

// Frame 2 has to be computed first, since frames 1 and 0 borrow its side vector. Their centres sit
// on the CA and N atoms, so the path begins at the nitrogen.
void RibbonWalk::StartRun() {
    Guide(i, i + 1, centre[2], side[2], true);
    MoveFrame(1, 2, Slot(g, kCA));
    MoveFrame(0, 2, Slot(g, kN));
    state = -1;
}

void RibbonWalk::NextFrame() {
    // Near the end of a run there is no further pair to guide the path. The first time, the frame
    // goes on the next residue's C and state becomes 0; the second time, on this residue's O and
    // state becomes 1, which ends the run.
    if (!Bonded(i) || !Bonded(i + 1)) {
        if (state < 0 && !Bonded(i + 1))
            MoveFrame(3, 2, Slot(h, kC));
        else
            MoveFrame(3, 2, Slot(g, kO));
        ++state;
        return;
    }
    // Bonded(i + 1) has just held, so group i + 2 exists.
    const GroupRecord *k = Group(i + 2);
    if (k->flags & kGroupOXT) {
        MoveFrame(3, 2, Slot(h, kC));
        ++state;
        return;
    }
    Guide(i + 1, i + 2, centre[3], side[3], false);
}

SpanBasis RibbonWalk::Basis(bool line) const {
    // The start tests come first, so a run of two residues uses the first and second bases even
    // though its state has already reached 0 and 1.
    if (i == runStart) return kBasisFirst;
    if (i == runStart + 1) return kBasisSecond;
    if (line && state == 0) return kBasisPrevLast;
    if (line && state == 1) return kBasisLast;
    return kBasisInner;
}

void RibbonWalk::Shift() {
    for (int f = 0; f < 3; ++f)
        for (int k = 0; k < 3; ++k) {
            centre[f][k] = centre[f + 1][k];
            side[f][k] = side[f + 1][k];
        }
}

u32 RibbonWalk::Colour(const GroupRecord *group) const {
    return group->ribbonColor == background ? gIndexColor[kColorCarbon] : group->ribbonColor;
}

void RibbonWalk::Rows(f64 out[4][3], f64 f) const {
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 3; ++k)
            out[r][k] = centre[r][k] + side[r][k] * f;
}

} // namespace ormex
