// Matrix53 motions, axis rotations, bond angles and atom placement from internal coordinates.
#include "model/geometry.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace ormex {

namespace {
// Moves points by rigid motions and works out where new atoms go. Points are row vectors, so a
// further rotation is multiplied onto the right of R. TransformCoord and BackTransformCoord carry
// a point forth and back through one matrix, and InverseMatrix53 builds the matrix that exchanges
// their roles. FindTransformation turns its third point with zRot and yRot, so its angle signs
// depend on theirs. AddAtomC builds its frame from vectors and takes the local position from
// DoAddAtom, while both two-angle routines share one quadratic solver. Nothing is remembered
// between calls.
constexpr f64 kPi = std::numbers::pi;
constexpr f64 kDeg = kPi / 180.0;
} // namespace

Matrix53 &LoadIndentityMatrix53(Matrix53 &m) {
    std::memset(m.m, 0, sizeof m.m);
    m[0][0] = m[1][1] = m[2][2] = 1.0;
    return m;
}

// The comparison has no tolerance: a matrix turned by a full 2 pi keeps a sine residue near 1e-16
// and no longer counts as identity.
u32 IsIdentityMatrix53(const Matrix53 &m) {
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 3; ++j) {
            f64 want = (i < 3 && i == j) ? 1.0 : 0.0;
            if (m[i][j] != want) return 0;
        }
    return 1;
}

// A row outside 0..4 leaves the matrix untouched and gives null, so check the result before
// writing through it.
f64 *LoadMatrix53(Matrix53 &m, i16 row, f32 a, f32 b, f32 c) {
    if (row < 0 || row > 4) return nullptr;
    m[row][0] = a;
    m[row][1] = b;
    m[row][2] = c;
    return m[row];
}

void CopyMatrix53(Matrix53 &dst, const Matrix53 &src) {
    dst = src;
}

void SwapMatrix53(Matrix53 &a, Matrix53 &b) {
    Matrix53 t = a;
    a = b;
    b = t;
}

// Solving q = (p - c)·R + t for p gives p = (q - t)·R^T + c, hence the exchanged rows 3 and 4. The
// transpose equals the inverse only while R is orthonormal. Building in r lets dst and src be the
// same matrix.
void InverseMatrix53(Matrix53 &dst, const Matrix53 &src) {
    Matrix53 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = src[j][i];
    for (int j = 0; j < 3; ++j) {
        r[3][j] = src[4][j];
        r[4][j] = src[3][j];
    }
    dst = r;
}

// The centre is subtracted before the rotation and the translation added after it. The sums go
// through r so that out may be a row of m itself.
f64 *TransformCoord(f64 out[3], f64 x, f64 y, f64 z, const Matrix53 &m) {
    const f64 px = x - m[3][0], py = y - m[3][1], pz = z - m[3][2];
    f64 r[3];
    for (int j = 0; j < 3; ++j)
        r[j] = px * m[0][j] + py * m[1][j] + pz * m[2][j] + m[4][j];
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
    return out;
}

void transformPoint(f64 out[3], f64 x, f64 y, f64 z, const Matrix53 &m) {
    TransformCoord(out, x, y, z, m);
}

void transformFPoint(f64 out[3], f32 x, f32 y, f32 z, const Matrix53 &m) {
    TransformCoord(out, static_cast<f64>(x), static_cast<f64>(y), static_cast<f64>(z), m);
}

void TransformNormal(f64 out[3], f64 x, f64 y, f64 z, const Matrix53 &m) {
    f64 r[3];
    for (int j = 0; j < 3; ++j)
        r[j] = x * m[0][j] + y * m[1][j] + z * m[2][j];
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

void transformNormal(f64 out[3], f64 x, f64 y, f64 z, const Matrix53 &m) {
    TransformNormal(out, x, y, z, m);
}

void transformFNormal(f64 out[3], f32 x, f32 y, f32 z, const Matrix53 &m) {
    TransformNormal(out, static_cast<f64>(x), static_cast<f64>(y), static_cast<f64>(z), m);
}

// Undoes TransformCoord in reverse order: take off row 4, multiply by the transpose (row i of R
// gives component i), then add row 3. It is an exact inverse, up to rounding, only for an
// orthonormal R.
void BackTransformCoord(f64 out[3], f64 x, f64 y, f64 z, const Matrix53 &m) {
    const f64 px = x - m[4][0], py = y - m[4][1], pz = z - m[4][2];
    f64 r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = px * m[i][0] + py * m[i][1] + pz * m[i][2] + m[3][i];
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

// The arithmetic stays in double precision; only the finished result is narrowed.
void BackTransformFCoord(f32 out[3], f32 x, f32 y, f32 z, const Matrix53 &m) {
    f64 r[3];
    BackTransformCoord(r, x, y, z, m);
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<f32>(r[i]);
}

// Works on columns 1 and 2 of R, which appends the turn after the existing rotation: points turn
// about the output x axis, before the translation is added. Both old values are read first because
// each new one needs both.
Matrix53 &M4RotateX(Matrix53 &m, f64 angle) {
    const f64 c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < 3; ++i) {
        const f64 r1 = m[i][1], r2 = m[i][2];
        m[i][1] = r1 * c - r2 * s;
        m[i][2] = r1 * s + r2 * c;
    }
    return m;
}

Matrix53 &M4RotateY(Matrix53 &m, f64 angle) {
    const f64 c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < 3; ++i) {
        const f64 r0 = m[i][0], r2 = m[i][2];
        m[i][0] = r0 * c + r2 * s;
        m[i][2] = r2 * c - r0 * s;
    }
    return m;
}

Matrix53 &M4RotateZ(Matrix53 &m, f64 angle) {
    const f64 c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < 3; ++i) {
        const f64 r0 = m[i][0], r1 = m[i][1];
        m[i][0] = r0 * c - r1 * s;
        m[i][1] = r0 * s + r1 * c;
    }
    return m;
}

void LoadMatrix(Matrix44 m, i16 row, f32 a, f32 b, f32 c, f32 d) {
    if (row < 0 || row > 3) return;
    m[row][0] = a;
    m[row][1] = b;
    m[row][2] = c;
    m[row][3] = d;
}

// Column 3 keeps its former value, so it must have been set elsewhere, for example by LoadMatrix.
void LoadPartialMatrix(Matrix44 m, i16 row, f32 a, f32 b, f32 c) {
    if (row < 0 || row > 3) return;
    m[row][0] = a;
    m[row][1] = b;
    m[row][2] = c;
}

void zRot(f64 angle, f64 (*points)[3], i16 n) {
    if (n <= 0 || !points) return;
    const f64 c = std::cos(angle), s = std::sin(angle);
    for (i16 i = 0; i < n; ++i) {
        const f64 x = points[i][0], y = points[i][1];
        points[i][0] = x * c - y * s;
        points[i][1] = x * s + y * c;
    }
}

void yRot(f64 angle, f64 (*points)[3], i16 n) {
    if (n <= 0 || !points) return;
    const f64 c = std::cos(angle), s = std::sin(angle);
    for (i16 i = 0; i < n; ++i) {
        const f64 x = points[i][0], z = points[i][2];
        points[i][0] = x * c + z * s;
        points[i][2] = z * c - x * s;
    }
}

// The sine signs are opposite to M4RotateX: at 90 degrees (0, 1, 0) goes to (0, 0, -1) here but to
// (0, 0, 1) there. FindTransformation picks its angleX for this sign.
void xRot(f64 angle, f64 (*points)[3], i16 n) {
    if (n <= 0 || !points) return;
    const f64 c = std::cos(angle), s = std::sin(angle);
    for (i16 i = 0; i < n; ++i) {
        const f64 y = points[i][1], z = points[i][2];
        points[i][1] = y * c + z * s;
        points[i][2] = z * c - y * s;
    }
}

// The dot product over both lengths is the cosine: a = (1, 0, 0), b at the origin and c = (0, 1,
// 0) give acos(0), which is 90.
f64 CalcAngle(f64 ax, f64 ay, f64 az, f64 bx, f64 by, f64 bz, f64 cx, f64 cy, f64 cz) {
    const f64 ux = ax - bx, uy = ay - by, uz = az - bz;
    const f64 vx = cx - bx, vy = cy - by, vz = cz - bz;
    const f64 dot = ux * vx + uy * vy + uz * vz;
    const f64 len = std::sqrt(ux * ux + uy * uy + uz * uz) * std::sqrt(vx * vx + vy * vy + vz * vz);
    return std::acos(dot / len) * 180.0 / kPi;
}

void FindTransformation(f64 x1, f64 y1, f64 z1, f64 x2, f64 y2, f64 z2, f64 x3, f64 y3, f64 z3,
                        f64 *angleX, f64 *angleY, f64 *angleZ) {
    const f64 dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
    f64 aZ;
    if (dx != 0.0) {
        if (dy == 0.0) {
            aZ = 0.0;
        } else {
            // With dx and dy both nonzero, t is the acute angle to the x axis and the quadrant
            // sets the turn. For (-1, 1), t is 45 degrees and aZ is -135, which brings the point
            // to (1.414, 0).
            const f64 t = std::atan(std::fabs(dy / dx));
            if (dx > 0.0)
                aZ = (dy > 0.0) ? -t : t;
            else
                aZ = (dy > 0.0) ? -(kPi - t) : (kPi - t);
        }
    } else {
        aZ = (dy > 0.0) ? kPi / 2 : -kPi / 2;
    }

    // The x coordinate after the z turn, by the same formula as zRot; the y turn is measured from
    // it.
    const f64 x2r = dx * std::cos(aZ) - dy * std::sin(aZ);
    f64 aY;
    if (x2r != 0.0) {
        aY = std::atan(std::fabs(dz / x2r));
        if (dz < 0.0) aY = -aY;
    } else {
        aY = (dz > 0.0) ? kPi / 2 : -kPi / 2;
    }

    // The third point must go through the first two turns, in this order, before the x turn can be
    // read from its y and z.
    f64 q[1][3] = {{x3 - x1, y3 - y1, z3 - z1}};
    zRot(aZ, q, 1);
    yRot(aY, q, 1);
    const f64 qy = q[0][1], qz = q[0][2];
    f64 aX;
    if (qz != 0.0) {
        if (qy == 0.0) {
            aX = 0.0;
        } else {
            // Chosen so that y vanishes and z ends negative under xRot. For qy = qz = 1, t is 45
            // degrees and aX is 135, giving y = 0 and z = -1.414.
            const f64 t = std::atan(std::fabs(qy / qz));
            if (qy > 0.0)
                aX = (qz < 0.0) ? t : (kPi - t);
            else
                aX = (qz < 0.0) ? -t : -(kPi - t);
        }
    } else {
        aX = (qy > 0.0) ? kPi / 2 : -kPi / 2;
    }
    *angleX = aX;
    *angleY = aY;
    *angleZ = aZ;
}

// The 180 added to the torsion puts torsion 0 on the negative z side, where the third atom of the
// frame lies. Length 1.5, angle 90 and torsion 0 give (0, 0, -1.5) up to rounding.
std::array<f64, 3> DoAddAtom(f64 length, f64 angle, f64 torsion) {
    const f64 alpha = angle * kDeg;
    const f64 phi = (torsion + 180.0) * kDeg;
    return {length * std::cos(alpha), length * std::sin(alpha) * std::sin(phi),
            length * std::sin(alpha) * std::cos(phi)};
}

std::array<f64, 3> AddAtomC(f64 ax, f64 ay, f64 az, f64 bx, f64 by, f64 bz, f64 cx, f64 cy, f64 cz,
                            f64 length, f64 angle, f64 torsion) {
    // The local frame of FindTransformation, built directly: x along a->b, c in the xz plane
    // at negative z, right-handed. (Turning the atom back through the angles of
    // FindTransformation gives the same point for points in general position, but puts it on
    // the wrong side when a->b lies exactly along -x or in the yz plane, where those angles
    // keep b on the negative x axis.)
    f64 ex[3] = {bx - ax, by - ay, bz - az};
    const f64 lx = std::sqrt(ex[0] * ex[0] + ex[1] * ex[1] + ex[2] * ex[2]);
    // With a and b coincident there is no axis, so the new atom lands on a. The negated test also
    // catches NaN lengths.
    if (!(lx > 0.0)) return {ax, ay, az};
    for (f64 &v : ex)
        v /= lx;
    f64 w[3] = {cx - ax, cy - ay, cz - az};
    // Removing the part of a->c along ex leaves its perpendicular; the minus signs below then put
    // c at negative z.
    const f64 along = w[0] * ex[0] + w[1] * ex[1] + w[2] * ex[2];
    f64 ez[3] = {-(w[0] - along * ex[0]), -(w[1] - along * ex[1]), -(w[2] - along * ex[2])};
    f64 lz = std::sqrt(ez[0] * ez[0] + ez[1] * ez[1] + ez[2] * ez[2]);
    // The limit grows with the projection because the rounding left over by the subtraction grows
    // with it.
    if (!(lz > 1e-12 * (1.0 + std::fabs(along)))) {
        // c on the line a-b: any perpendicular will do; take the one of the least aligned axis.
        int k = 0;
        // The smallest component of a unit vector is at most 0.577, so the perpendicular built
        // from that axis is at least 0.816 long and can be divided by.
        for (int i = 1; i < 3; ++i)
            if (std::fabs(ex[i]) < std::fabs(ex[k])) k = i;
        f64 axis[3] = {0, 0, 0};
        axis[k] = 1.0;
        const f64 d = ex[k];
        for (int i = 0; i < 3; ++i)
            ez[i] = axis[i] - d * ex[i];
        lz = std::sqrt(ez[0] * ez[0] + ez[1] * ez[1] + ez[2] * ez[2]);
    }
    for (f64 &v : ez)
        v /= lz;
    // ey = ez x ex makes the frame right-handed; the other order would flip the sign of the
    // torsion.
    const f64 ey[3] = {ez[1] * ex[2] - ez[2] * ex[1], ez[2] * ex[0] - ez[0] * ex[2],
                       ez[0] * ex[1] - ez[1] * ex[0]};
    const std::array<f64, 3> d = DoAddAtom(length, angle, torsion);
    return {ax + d[0] * ex[0] + d[1] * ey[0] + d[2] * ez[0],
            ay + d[0] * ex[1] + d[1] * ey[1] + d[2] * ez[1],
            az + d[0] * ex[2] + d[1] * ey[2] + d[2] * ez[2]};
}

namespace {

// The two-angle placement: the direction v with v.u = cos(angleB) and v.w = cos(angleC)
// (u, w the unit vectors a->b and a->c), found through its z component s as the root of a
// quadratic; plusRoot chooses (-b + sqrt(disc)) / 2a, else (-b - sqrt(disc)) / 2a.
f64 *TwoAnglePlacement(f64 out[3], const f64 a[3], const f64 b[3], const f64 c[3], f64 length,
                       f64 angleB, f64 angleC, bool plusRoot) {
    auto noSolution = [out]() {
        out[0] = kNoAtomSolutionX;
        out[1] = 0.0;
        out[2] = 0.0;
        return out;
    };
    f64 u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    f64 w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const f64 lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    const f64 lw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    if (!(lu > 0.0) || !(lw > 0.0)) return noSolution();
    for (int i = 0; i < 3; ++i) {
        u[i] /= lu;
        w[i] /= lw;
    }
    const f64 cB = std::cos(angleB * kDeg), cC = std::cos(angleC * kDeg);
    // Projections of a->b and a->c on the xy plane (nearly) parallel: the linear system for
    // e.x and e.y has no usable solution; callers fall back to AddAtomC.
    const f64 det = u[0] * w[1] - u[1] * w[0];
    if (!(std::fabs(det) > 1e-9)) return noSolution();
    // Cramer's rule on the two dot-product equations writes e.x as p0 + p1·s and e.y as q0 + q1·s,
    // with s the unknown z component.
    const f64 p0 = (cB * w[1] - u[1] * cC) / det, p1 = (u[1] * w[2] - u[2] * w[1]) / det;
    const f64 q0 = (u[0] * cC - w[0] * cB) / det, q1 = (w[0] * u[2] - u[0] * w[2]) / det;
    // Requiring unit length gives A·s² + B·s + C = 0. A is at least 1, so the later division by 2A
    // is sound.
    const f64 A = p1 * p1 + q1 * q1 + 1.0;
    const f64 B = 2.0 * (p0 * p1 + q0 * q1);
    const f64 C = p0 * p0 + q0 * q0 - 1.0;
    const f64 disc = B * B - 4.0 * A * C;
    // The two cones of directions do not meet. With a->b along x, a->c along y and both angles 30,
    // C is 0.5 and disc is -2.
    if (!(disc >= 0.0)) return noSolution();
    // As A is positive, plusRoot gives the larger z. With a->b along x, a->c along y and both
    // angles 90, the roots are z = 1 and z = -1.
    const f64 ez =
        plusRoot ? (std::sqrt(disc) - B) / (2.0 * A) : (-B - std::sqrt(disc)) / (2.0 * A);
    const f64 e[3] = {p0 + p1 * ez, q0 + q1 * ez, ez};
    const f64 le = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    if (!(le > 0.0) || !std::isfinite(le)) return noSolution();
    out[0] = a[0] + e[0] * length / le;
    out[1] = a[1] + e[1] * length / le;
    out[2] = a[2] + e[2] * length / le;
    return out;
}

} // namespace

f64 *AddAtomWithAngles(f64 out[3], f64 ax, f64 ay, f64 az, f64 bx, f64 by, f64 bz, f64 cx, f64 cy,
                       f64 cz, f64 length, f64 angleB, f64 angleC) {
    const f64 a[3] = {ax, ay, az}, b[3] = {bx, by, bz}, c[3] = {cx, cy, cz};
    return TwoAnglePlacement(out, a, b, c, length, angleB, angleC, true);
}

// Both solutions are mirror images in the plane of a, b and c, and coincide when the discriminant
// is zero.
f64 *AddAtomWithAnglesSol2(f64 out[3], const f64 a[3], const f64 b[3], const f64 c[3], f64 length,
                           f64 angleB, f64 angleC) {
    return TwoAnglePlacement(out, a, b, c, length, angleB, angleC, false);
}

void AddAtomMedian(f64 out[3], f64 ax, f64 ay, f64 az, f64 bx, f64 by, f64 bz, f64 cx, f64 cy,
                   f64 cz, f64 length) {
    // Only the x coordinates are tested. The result written here exceeds the limit too, so an
    // undefined atom passed on stays undefined.
    if (ax > 9e80 || bx > 9e80 || cx > 9e80) {
        out[0] = out[1] = out[2] = 9e99;
        return;
    }
    const f64 u[3] = {bx - ax, by - ay, bz - az};
    const f64 w[3] = {cx - ax, cy - ay, cz - az};
    const f64 lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    const f64 lw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    f64 m[3];
    // The weights, about 0.935 for b and 1.070 for c, tilt the sum towards c, so exchanging b and
    // c changes the result. Unit directions along x and y with length 1 give (-0.658, -0.753, 0)
    // from a.
    for (int i = 0; i < 3; ++i)
        m[i] = u[i] / lu * (115.0 / 123.0) + w[i] / lw * (123.0 / 115.0);
    const f64 lm = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    out[0] = ax - m[0] * length / lm;
    out[1] = ay - m[1] * length / lm;
    out[2] = az - m[2] * length / lm;
}

} // namespace ormex
