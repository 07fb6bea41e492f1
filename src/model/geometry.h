// Matrix53 rigid motions and the small coordinate-geometry toolkit: applying a motion to
// points and normals, inverting it, axis rotations of matrices, point lists and whole layers,
// bond angles and the placement of new atoms from internal coordinates.
//
// Units: angstrom for coordinates; radians for the axis rotations and FindTransformation;
// degrees for CalcAngle, DoAddAtom, AddAtomC and AddAtomWithAngles.
#pragma once
#include <array>

#include "platform/types.h"

namespace ormex {

// A rigid motion: rows 0..2 the rotation R, row 3 the centre c, row 4 the translation t.
// A point p (row vector) maps to (p - c)·R + t. Layout is exactly f64[5][3], row-major.
struct Matrix53 {
    f64 m[5][3];
    f64 *operator[](int row) { return m[row]; }
    const f64 *operator[](int row) const { return m[row]; }
};
static_assert(sizeof(Matrix53) == 15 * sizeof(f64));

// The 4 x 4 table of the ribbon spline basis.
using Matrix44 = f64[4][4];

// Marker returned by AddAtomWithAngles when no direction satisfies both angles.
constexpr f64 kNoAtomSolutionX = 999.99;

// Squared distance between two points.
inline f64 Dist2(const f64 *a, const f64 *b) {
    const f64 dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Turns point p about the axis of unit direction u through o, by the angle whose cosine and
// sine are cs and sn (right-handed).
inline void TurnPointAbout(f64 *p, const f64 *o, const f64 *u, f64 cs, f64 sn) {
    const f64 v[3] = {p[0] - o[0], p[1] - o[1], p[2] - o[2]};
    const f64 uv = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    const f64 x[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                      u[0] * v[1] - u[1] * v[0]};
    for (int k = 0; k < 3; ++k)
        p[k] = o[k] + v[k] * cs + x[k] * sn + u[k] * uv * (1 - cs);
}

// ---- Matrix53 ----
Matrix53 &LoadIndentityMatrix53(Matrix53 &m);
// 1 when rotation is exactly I and centre and translation exactly 0.
u32 IsIdentityMatrix53(const Matrix53 &m);
// Stores one row (0..4) from three floats widened to doubles; returns that row.
f64 *LoadMatrix53(Matrix53 &m, i16 row, f32 a, f32 b, f32 c);
void CopyMatrix53(Matrix53 &dst, const Matrix53 &src);
void SwapMatrix53(Matrix53 &a, Matrix53 &b);
// dst := inverse motion of src (transposed rotation, centre and translation exchanged).
void InverseMatrix53(Matrix53 &dst, const Matrix53 &src);

// out := (p - c)·R + t
f64 *TransformCoord(f64 out[3], f64 x, f64 y, f64 z, const Matrix53 &m);
void transformPoint(f64 out[3], f64 x, f64 y, f64 z, const Matrix53 &m);
void transformFPoint(f64 out[3], f32 x, f32 y, f32 z, const Matrix53 &m);
// out := v·R (centre and translation ignored)
void TransformNormal(f64 out[3], f64 x, f64 y, f64 z, const Matrix53 &m);
void transformNormal(f64 out[3], f64 x, f64 y, f64 z, const Matrix53 &m);
void transformFNormal(f64 out[3], f32 x, f32 y, f32 z, const Matrix53 &m);
// out := (p - t)·R^T + c, the inverse of TransformCoord
void BackTransformCoord(f64 out[3], f64 x, f64 y, f64 z, const Matrix53 &m);
void BackTransformFCoord(f32 out[3], f32 x, f32 y, f32 z, const Matrix53 &m);

// R := R·Rot(angle) about x, y or z (right-handed); centre and translation untouched.
Matrix53 &M4RotateX(Matrix53 &m, f64 angle);
Matrix53 &M4RotateY(Matrix53 &m, f64 angle);
Matrix53 &M4RotateZ(Matrix53 &m, f64 angle);

// ---- 4 x 4 spline basis rows ----
void LoadMatrix(Matrix44 m, i16 row, f32 a, f32 b, f32 c, f32 d);
void LoadPartialMatrix(Matrix44 m, i16 row, f32 a, f32 b, f32 c);

// ---- point rotations about the axes through the origin, in place ----
// zRot and yRot turn by +angle (right-handed); xRot turns by -angle about x.
void zRot(f64 angle, f64 (*points)[3], i16 n);
void yRot(f64 angle, f64 (*points)[3], i16 n);
void xRot(f64 angle, f64 (*points)[3], i16 n);

// The same formulas applied to every coordinate slot of every group of a layer, to its
// hydrogen table and to its bounding-box corners (frame points, move matrix and user labels
// are left alone).
void ROTz(i16 layer, f64 angle);
void ROTy(i16 layer, f64 angle);
void ROTx(i16 layer, f64 angle);

// ---- geometry ----
// Angle a-b-c at b in degrees (0..180); NaN for coincident points (not clamped).
f64 CalcAngle(f64 ax, f64 ay, f64 az, f64 bx, f64 by, f64 bz, f64 cx, f64 cy, f64 cz);
// The three angles of the local frame of p1, p2, p3: zRot(angleZ), yRot(angleY), xRot(angleX)
// applied to (p - p1) put p2 on +x and p3 in the xz plane at negative z.
void FindTransformation(f64 x1, f64 y1, f64 z1, f64 x2, f64 y2, f64 z2, f64 x3, f64 y3, f64 z3,
                        f64 *angleX, f64 *angleY, f64 *angleZ);
// Position of a new atom in the local frame of FindTransformation (degrees).
std::array<f64, 3> DoAddAtom(f64 length, f64 angle, f64 torsion);
// New atom d bonded to a: |d - a| = length, angle d-a-b = angle, torsion d-a-b-c = torsion.
std::array<f64, 3> AddAtomC(f64 ax, f64 ay, f64 az, f64 bx, f64 by, f64 bz, f64 cx, f64 cy, f64 cz,
                            f64 length, f64 angle, f64 torsion);
// New atom d bonded to a at the given length making angleB with a-b and angleC with a-c.
// No solution (also when the equations are degenerate): out := (999.99, 0, 0).
f64 *AddAtomWithAngles(f64 out[3], f64 ax, f64 ay, f64 az, f64 bx, f64 by, f64 bz, f64 cx, f64 cy,
                       f64 cz, f64 length, f64 angleB, f64 angleC);
// The same placement with the other root of its quadratic (the second solution).
f64 *AddAtomWithAnglesSol2(f64 out[3], const f64 a[3], const f64 b[3], const f64 c[3], f64 length,
                           f64 angleB, f64 angleC);
// New atom bonded to a, opposite to a weighted bisector of a->b and a->c; (9e99, 9e99, 9e99)
// when a, b or c is undefined.
void AddAtomMedian(f64 out[3], f64 ax, f64 ay, f64 az, f64 bx, f64 by, f64 bz, f64 cx, f64 cy,
                   f64 cz, f64 length);

} // namespace ormex
