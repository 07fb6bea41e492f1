// match against analytic rotations and against an independent Kabsch fit, including the
// rotations near 90 degrees where a search over Euler angles stalls at a saddle.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "align/match.h"
#include "align_fixture.h"
#include "kabsch.h"
#include "model/geometry.h"

namespace ormex::align_test {
namespace {

using Match = AlignTest;

// Lays the points out as x, y, z in a row, so coordinate c of point i is at 3 * i + c, the layout
// match reads. The result is a copy, which matters because match centres its lists in place and
// the tests still need the original points.
std::vector<f64> Flatten(const std::vector<Vec3> &p) {
    std::vector<f64> out;
    for (const Vec3 &v : p)
        out.insert(out.end(), v.begin(), v.end());
    return out;
}

// Goes through TransformCoord, so the tests read the matrix with the model's own convention and
// not one of their own.
Vec3 Apply(const Matrix53 &m, const Vec3 &p) {
    f64 out[3];
    TransformCoord(out, p[0], p[1], p[2], m);
    return {out[0], out[1], out[2]};
}

// The points fill a cube with sides of twice the spread around (30, -12, 5). Being away from the
// origin, they expose a fit that handles the centroids wrongly.
std::vector<Vec3> RandomPoints(std::mt19937 &rng, int n, double spread) {
    std::uniform_real_distribution<double> u(-spread, spread);
    std::vector<Vec3> p(n);
    for (Vec3 &v : p)
        v = {u(rng) + 30, u(rng) - 12, u(rng) + 5};
    return p;
}

// Computes R v + t, a rotation about the origin. The matrix from match turns about the centroid
// instead, so the tests compare the moved points and not t itself.
std::vector<Vec3> Rotate(const std::vector<Vec3> &p, const Mat3 &R, const Vec3 &t) {
    std::vector<Vec3> out;
    for (const Vec3 &v : p) {
        Vec3 w{};
        for (int i = 0; i < 3; ++i) {
            w[i] = t[i];
            for (int j = 0; j < 3; ++j)
                w[i] += R[i][j] * v[j];
        }
        out.push_back(w);
    }
    return out;
}

// Pairs points by index, so b needs at least as many as a. Taking the largest distance keeps one
// misplaced point from being averaged away. Empty lists give 0.
double MaxDistance(const std::vector<Vec3> &a, const std::vector<Vec3> &b) {
    double worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        double d = 0;
        for (int k = 0; k < 3; ++k)
            d += (a[i][k] - b[i][k]) * (a[i][k] - b[i][k]);
        worst = std::max(worst, std::sqrt(d));
    }
    return worst;
}

// A known rotation and translation applied to points is recovered exactly (to the single
// precision the matrix is stored in), whatever the axis and angle.
TEST_F(Match, RecoversAnAnalyticRotation) {
    std::mt19937 rng(3);
    // The axes need not have unit length, as AxisRotation normalises them. At 180 degrees the
    // antisymmetric part of a rotation matrix vanishes, and at 0.01 degrees the matrix is almost
    // the identity, so both ends of the range are tried along with angles around 90.
    const std::vector<std::pair<Vec3, double>> rotations = {
        {{0, 0, 1}, 90},     {{0, 1, 0}, 89},   {{0, 1, 0}, 90},
        {{1, 0, 0}, 179.5},  {{1, 1, 0}, 89},   {{1, -2, 3}, 120},
        {{0.3, 1, 0.1}, 91}, {{1, 0, 0}, 0.01}, {{2, 1, -1}, 180}};
    for (const auto &[axis, angle] : rotations) {
        const std::vector<Vec3> b = RandomPoints(rng, 40, 15);
        const std::vector<Vec3> a = Rotate(b, AxisRotation(axis, angle), {5, -7, 11});
        std::vector<f64> fa = Flatten(a), fb = Flatten(b);
        Matrix53 m;
        // The reference points come first and the moving points second; the matrix carries the
        // second list onto the first.
        match(fa.data(), fb.data(), 40, &m);
        std::vector<Vec3> moved;
        for (const Vec3 &p : b)
            moved.push_back(Apply(m, p));
        EXPECT_LT(MaxDistance(moved, a), 1e-4) << angle << " degrees";
    }
}

// On noisy points the fit is the least-squares optimum: the same as an independent Kabsch
// fit, to 1e-4 angstrom.
TEST_F(Match, EqualsAnIndependentKabschFit) {
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0, 1.5);
    std::uniform_real_distribution<double> axisPart(-1, 1), anglePick(0, 180);
    for (int round = 0; round < 200; ++round) {
        // Sizes run from 3 to 62. Three points always lie in a plane, which leaves the covariance
        // with a zero singular value.
        const int n = 3 + round % 60;
        const std::vector<Vec3> b = RandomPoints(rng, n, 20);
        // Every fourth round takes 89, 90 or 91 degrees in turn: rounds 0, 4 and 8 give 89, 90 and
        // 91. The other rounds draw any angle up to 180.
        const double angle = round % 4 == 0 ? 89 + round % 3 : anglePick(rng);
        std::vector<Vec3> a =
            Rotate(b, AxisRotation({axisPart(rng), axisPart(rng), axisPart(rng) + 0.01}, angle),
                   {1, 2, 3});
        // Noise on each coordinate means that no rigid motion fits exactly, so the two methods
        // have to agree on the optimum itself.
        for (Vec3 &v : a)
            for (double &x : v)
                x += noise(rng);
        const KabschFit k = Kabsch(a, b);
        std::vector<f64> fa = Flatten(a), fb = Flatten(b);
        Matrix53 m;
        match(fa.data(), fb.data(), static_cast<u32>(n), &m);
        // Comparing where the points land checks rotation and translation together, even though
        // the two fits store them differently.
        for (const Vec3 &p : b) {
            const Vec3 mine = Apply(m, p), theirs = k.Apply(p);
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(mine[c], theirs[c], 1e-4) << "round " << round << " angle " << angle;
        }
    }
}

TEST_F(Match, IdenticalAndShiftedListsGiveTheIdentityRotation) {
    std::mt19937 rng(5);
    const std::vector<Vec3> b = RandomPoints(rng, 10, 8);
    std::vector<Vec3> a = b;
    for (Vec3 &v : a)
        v = {v[0] - 3, v[1] + 4, v[2] - 5};
    std::vector<f64> fa = Flatten(a), fb = Flatten(b);
    Matrix53 m;
    match(fa.data(), fb.data(), 10, &m);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m[r][c], r == c ? 1.0 : 0.0, 1e-6);
    // Row 3 is the centre subtracted before the rotation and row 4 the one added after it. With no
    // rotation their difference is the plain shift (-3, 4, -5).
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(m[4][c] - m[3][c], (c == 0 ? -3 : c == 1 ? 4 : -5), 1e-5);
    // Both lists come back centred on their own centroid.
    f64 sum[3] = {0, 0, 0};
    for (int i = 0; i < 10; ++i)
        for (int c = 0; c < 3; ++c)
            sum[c] += fa[3 * i + c];
    for (f64 s : sum)
        EXPECT_NEAR(s, 0.0, 1e-9);
}

// Once centred, both lists are all zeros and no rotation is better than another. The answer must
// then be exactly the identity, without a division by zero leaking into the matrix.
TEST_F(Match, CoincidentPointsGiveTheIdentity) {
    std::vector<f64> a(12, 2.0), b(12, -1.0);
    Matrix53 m;
    match(a.data(), b.data(), 4, &m);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(m[r][c], r == c ? 1.0 : 0.0);
    // The centroids are still filled in: -1 from the moving list, 2 from the reference.
    EXPECT_EQ(m[3][0], -1.0);
    EXPECT_EQ(m[4][0], 2.0);
}

} // namespace
} // namespace ormex::align_test
