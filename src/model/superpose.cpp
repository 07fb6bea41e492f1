// The least-squares superposition of two point lists, in closed form: the rotation is the
// unit quaternion of the largest eigenvalue of the 4 x 4 symmetric matrix built from the
// correlation of the centred points (the quaternion method), found with Jacobi rotations.
// It gives the optimum for every configuration, including those where a search over Euler
// angles meets a saddle.
#include "model/superpose.h"

#include <cmath>

namespace ormex {

namespace {

// Eigenvalues (d) and eigenvectors (columns of v) of the symmetric 4 x 4 matrix a, which
// is destroyed: cyclic Jacobi rotations until the off-diagonal part vanishes.
void Jacobi4(f64 a[4][4], f64 d[4], f64 v[4][4]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            v[i][j] = i == j ? 1.0 : 0.0;
    for (int sweep = 0; sweep < 100; ++sweep) {
        f64 off = 0, total = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                total += a[i][j] * a[i][j];
                if (i != j) off += a[i][j] * a[i][j];
            }
        if (off <= 1e-30 * total || off == 0) break;
        for (int p = 0; p < 3; ++p)
            for (int q = p + 1; q < 4; ++q) {
                if (a[p][q] == 0) continue;
                const f64 theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                const f64 t =
                    (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const f64 c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (int k = 0; k < 4; ++k) {
                    const f64 akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 4; ++k) {
                    const f64 apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (int k = 0; k < 4; ++k) {
                    const f64 vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
    }
    for (int i = 0; i < 4; ++i)
        d[i] = a[i][i];
}

} // namespace

void match(f64 *a, f64 *b, u32 n, Matrix53 *out) {
    if (!out) return;
    f64 A[3] = {0, 0, 0}, B[3] = {0, 0, 0};
    for (u32 i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            A[k] += a[3 * i + k];
            B[k] += b[3 * i + k];
        }
    const f64 count = n ? static_cast<f64>(n) : 1.0;
    for (int k = 0; k < 3; ++k) {
        A[k] /= count;
        B[k] /= count;
    }
    // S[k][l]: moving coordinate k times reference coordinate l.
    f64 S[3][3] = {};
    for (u32 i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) {
            a[3 * i + k] -= A[k];
            b[3 * i + k] -= B[k];
        }
        for (int k = 0; k < 3; ++k)
            for (int l = 0; l < 3; ++l)
                S[k][l] += b[3 * i + k] * a[3 * i + l];
    }
    const f64 xx = S[0][0], xy = S[0][1], xz = S[0][2], yx = S[1][0], yy = S[1][1], yz = S[1][2],
              zx = S[2][0], zy = S[2][1], zz = S[2][2];
    f64 N[4][4] = {{xx + yy + zz, yz - zy, zx - xz, xy - yx},
                   {yz - zy, xx - yy - zz, xy + yx, zx + xz},
                   {zx - xz, xy + yx, -xx + yy - zz, yz + zy},
                   {xy - yx, zx + xz, yz + zy, -xx - yy + zz}};
    f64 d[4], v[4][4];
    Jacobi4(N, d, v);
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (d[i] > d[best] + 1e-12 * (std::fabs(d[best]) + 1)) best = i;
    f64 q0 = v[0][best], q1 = v[1][best], q2 = v[2][best], q3 = v[3][best];
    const f64 norm = std::sqrt(q0 * q0 + q1 * q1 + q2 * q2 + q3 * q3);
    if (norm > 0) {
        q0 /= norm;
        q1 /= norm;
        q2 /= norm;
        q3 /= norm;
    } else {
        q0 = 1;
        q1 = q2 = q3 = 0;
    }
    // R carries a centred moving point onto its reference point: a = R b.
    const f64 R[3][3] = {
        {q0 * q0 + q1 * q1 - q2 * q2 - q3 * q3, 2 * (q1 * q2 - q0 * q3), 2 * (q1 * q3 + q0 * q2)},
        {2 * (q1 * q2 + q0 * q3), q0 * q0 - q1 * q1 + q2 * q2 - q3 * q3, 2 * (q2 * q3 - q0 * q1)},
        {2 * (q1 * q3 - q0 * q2), 2 * (q2 * q3 + q0 * q1), q0 * q0 - q1 * q1 - q2 * q2 + q3 * q3}};
    // Row k of the matrix is column k of R (points are row vectors).
    for (int k = 0; k < 3; ++k)
        LoadMatrix53(*out, static_cast<i16>(k), static_cast<f32>(R[0][k]),
                     static_cast<f32>(R[1][k]), static_cast<f32>(R[2][k]));
    LoadMatrix53(*out, 3, static_cast<f32>(B[0]), static_cast<f32>(B[1]), static_cast<f32>(B[2]));
    LoadMatrix53(*out, 4, static_cast<f32>(A[0]), static_cast<f32>(A[1]), static_cast<f32>(A[2]));
}

} // namespace ormex
