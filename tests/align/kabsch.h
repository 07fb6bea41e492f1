// An independent least-squares fit for the tests: the Kabsch method with a singular value
// decomposition of the 3 x 3 covariance (one-sided Jacobi), its reflection corrected.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace ormex::align_test {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<std::array<double, 3>, 3>;

struct KabschFit {
    Mat3 R;      // b -> R (b - cb) + ca
    Vec3 ca, cb; // centroids of the reference and moving points
    Vec3 Apply(const Vec3 &p) const {
        Vec3 out{};
        for (int i = 0; i < 3; ++i) {
            out[i] = ca[i];
            for (int j = 0; j < 3; ++j)
                out[i] += R[i][j] * (p[j] - cb[j]);
        }
        return out;
    }
};

inline double Det(const Mat3 &m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// A = U S V^T by one-sided Jacobi: columns of A rotated until orthogonal.
inline void Svd3(Mat3 A, Mat3 &U, Vec3 &S, Mat3 &V) {
    V = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (int sweep = 0; sweep < 60; ++sweep) {
        double off = 0;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                double alpha = 0, beta = 0, gamma = 0;
                for (int i = 0; i < 3; ++i) {
                    alpha += A[i][p] * A[i][p];
                    beta += A[i][q] * A[i][q];
                    gamma += A[i][p] * A[i][q];
                }
                off = std::max(off, std::fabs(gamma) / std::sqrt(alpha * beta + 1e-300));
                if (std::fabs(gamma) < 1e-300) continue;
                const double zeta = (beta - alpha) / (2 * gamma);
                const double t =
                    (zeta >= 0 ? 1 : -1) / (std::fabs(zeta) + std::sqrt(1 + zeta * zeta));
                const double c = 1 / std::sqrt(1 + t * t), s = c * t;
                for (int i = 0; i < 3; ++i) {
                    const double ap = A[i][p], aq = A[i][q];
                    A[i][p] = c * ap - s * aq;
                    A[i][q] = s * ap + c * aq;
                    const double vp = V[i][p], vq = V[i][q];
                    V[i][p] = c * vp - s * vq;
                    V[i][q] = s * vp + c * vq;
                }
            }
        if (off < 1e-15) break;
    }
    for (int j = 0; j < 3; ++j) {
        double n = 0;
        for (int i = 0; i < 3; ++i)
            n += A[i][j] * A[i][j];
        S[j] = std::sqrt(n);
        for (int i = 0; i < 3; ++i)
            U[i][j] = S[j] > 0 ? A[i][j] / S[j] : 0;
    }
    // Singular values in decreasing order (columns of U and V along).
    for (int a = 0; a < 2; ++a)
        for (int b = a + 1; b < 3; ++b)
            if (S[b] > S[a]) {
                std::swap(S[a], S[b]);
                for (int i = 0; i < 3; ++i) {
                    std::swap(U[i][a], U[i][b]);
                    std::swap(V[i][a], V[i][b]);
                }
            }
    // Coplanar points (three of them, say) leave the last singular value at zero: its left
    // vector completes the other two.
    if (S[2] <= 1e-12 * S[0]) {
        U[0][2] = U[1][0] * U[2][1] - U[2][0] * U[1][1];
        U[1][2] = U[2][0] * U[0][1] - U[0][0] * U[2][1];
        U[2][2] = U[0][0] * U[1][1] - U[1][0] * U[0][1];
    }
}

// The rotation and centroids that carry the moving points b onto the reference points a.
inline KabschFit Kabsch(const std::vector<Vec3> &a, const std::vector<Vec3> &b) {
    KabschFit f{};
    const double n = static_cast<double>(a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            f.ca[k] += a[i][k] / n;
            f.cb[k] += b[i][k] / n;
        }
    // H = sum (b - cb)(a - ca)^T
    Mat3 H{};
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                H[r][c] += (b[i][r] - f.cb[r]) * (a[i][c] - f.ca[c]);
    Mat3 U, V;
    Vec3 S;
    Svd3(H, U, S, V);
    // R = V diag(1, 1, d) U^T with d the sign that makes R a proper rotation.
    Mat3 VU{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                VU[r][c] += V[r][k] * U[c][k];
    const double d = Det(VU) < 0 ? -1 : 1;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            f.R[r][c] = 0;
            for (int k = 0; k < 3; ++k)
                f.R[r][c] += V[r][k] * (k == 2 ? d : 1) * U[c][k];
        }
    return f;
}

// The RMSD of the points b onto a after their best superposition.
inline double SuperposedRmsd(const std::vector<Vec3> &a, const std::vector<Vec3> &b) {
    const KabschFit fit = Kabsch(a, b);
    double sum = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const Vec3 p = fit.Apply(b[i]);
        for (int r = 0; r < 3; ++r)
            sum += (p[r] - a[i][r]) * (p[r] - a[i][r]);
    }
    return std::sqrt(sum / static_cast<double>(b.size()));
}

// The rotation by `degrees` about an axis (normalised here).
inline Mat3 AxisRotation(Vec3 axis, double degrees) {
    const double n = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    for (double &v : axis)
        v /= n;
    const double t = degrees * M_PI / 180, c = std::cos(t), s = std::sin(t), C = 1 - c;
    const double x = axis[0], y = axis[1], z = axis[2];
    return {{{c + x * x * C, x * y * C - z * s, x * z * C + y * s},
             {y * x * C + z * s, c + y * y * C, y * z * C - x * s},
             {z * x * C - y * s, z * y * C + x * s, c + z * z * C}}};
}

} // namespace ormex::align_test
