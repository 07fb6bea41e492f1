// Matrix53 motions, axis rotations and atom placement, checked against analytic values and
// an independent vector computation of distances, angles and torsions.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "model/geometry.h"
#include "model_fixture.h"

namespace ormex {
namespace {

// Exercises the geometry routines on small point sets and measures the results with vector code of
// its own, so that an error in a library formula cannot confirm itself. Motions start from the
// identity, gain their turns one after another and then have their centre and translation rows
// written directly. Placed atoms go through Len, AngleDeg and Dihedral, which recover the length,
// angle and torsion that were asked for. Branches on an exact zero and markers for failure are
// compared exactly, while computed positions get a tolerance. The last test turns a whole layer
// held in the global PDB table.
constexpr f64 kPi = std::numbers::pi;
using testing::ModelTest;

struct V {
    f64 x, y, z;
};
V Sub(V a, V b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
f64 Dot(V a, V b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V Cross(V a, V b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
f64 Len(V a) {
    return std::sqrt(Dot(a, a));
}
// The dot product over both lengths is the cosine at b. A zero length gives 0/0, hence NaN, and
// EXPECT_NEAR fails on NaN, so coincident points cannot pass unnoticed.
f64 AngleDeg(V a, V b, V c) { // at b
    V u = Sub(a, b), w = Sub(c, b);
    return std::acos(Dot(u, w) / (Len(u) * Len(w))) * 180.0 / kPi;
}
// IUPAC dihedral p0-p1-p2-p3 in degrees, (-180, 180].
f64 Dihedral(V p0, V p1, V p2, V p3) {
    // The factor Len(b2) brings y to the same scale as x, so atan2 sees a true sine and cosine
    // pair and keeps the sign that acos would lose. With p0 (0,1,0), p1 (0,0,0), p2 (1,0,0), a p3
    // of (1,1,0) gives y 0, x 1 and 0 degrees; a p3 of (1,0,1) gives y 1, x 0 and +90.
    V b1 = Sub(p1, p0), b2 = Sub(p2, p1), b3 = Sub(p3, p2);
    f64 y = Len(b2) * Dot(b1, Cross(b2, b3));
    f64 x = Dot(Cross(b1, b2), Cross(b2, b3));
    return std::atan2(y, x) * 180.0 / kPi;
}
// Compares angles modulo a full turn: a measured -120 against a requested 240 differs by -360,
// which remainder reduces to 0. It also makes -180 and 180 equal, between which rounding can flip
// a trans torsion.
f64 AngleDiff(f64 a, f64 b) {
    return std::remainder(a - b, 360.0);
}

// Each M4Rotate call composes with the turn already in m, so the identity has to be loaded first.
// Row 3 is the centre, subtracted before the rotation, and row 4 the translation, added after it.
// Both are non-zero here, so a test using this motion notices if either is dropped.
Matrix53 SomeMotion() {
    Matrix53 m;
    LoadIndentityMatrix53(m);
    M4RotateX(m, 0.3);
    M4RotateY(m, -1.1);
    M4RotateZ(m, 2.2);
    m[3][0] = 1.5, m[3][1] = -2.0, m[3][2] = 0.25;
    m[4][0] = -7.0, m[4][1] = 3.0, m[4][2] = 11.0;
    return m;
}

TEST(Matrix53, TransformThenBackTransformGivesThePointBack) {
    const Matrix53 m = SomeMotion();
    f64 out[3], back[3];
    TransformCoord(out, 3.0, -4.0, 5.5, m);
    BackTransformCoord(back, out[0], out[1], out[2], m);
    EXPECT_NEAR(back[0], 3.0, 1e-12);
    EXPECT_NEAR(back[1], -4.0, 1e-12);
    EXPECT_NEAR(back[2], 5.5, 1e-12);
}

TEST(Matrix53, InverseOfIdentityIsIdentityAndInverseUndoesTheMotion) {
    Matrix53 id, inv;
    LoadIndentityMatrix53(id);
    InverseMatrix53(inv, id);
    EXPECT_EQ(IsIdentityMatrix53(inv), 1u);

    const Matrix53 m = SomeMotion();
    InverseMatrix53(inv, m);
    f64 p[3], q[3];
    TransformCoord(p, -1.0, 2.0, 3.0, m);
    TransformCoord(q, p[0], p[1], p[2], inv);
    EXPECT_NEAR(q[0], -1.0, 1e-12);
    EXPECT_NEAR(q[1], 2.0, 1e-12);
    EXPECT_NEAR(q[2], 3.0, 1e-12);
    // Inverting in place gives the same matrix.
    Matrix53 self = m;
    // Source and destination are the same matrix, so the inverse must not read entries it has
    // already overwritten. The comparison is exact because both calls do the same arithmetic on
    // the same input.
    InverseMatrix53(self, self);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(self[i][j], inv[i][j]);
}

TEST(Matrix53, IdentityTestIsExact) {
    Matrix53 m;
    LoadIndentityMatrix53(m);
    EXPECT_EQ(IsIdentityMatrix53(m), 1u);
    // The next double above 1.0 is the smallest possible departure on the diagonal, and it must
    // already count as a difference; a tolerance in the identity test would break this.
    m[1][1] = std::nextafter(1.0, 2.0);
    EXPECT_EQ(IsIdentityMatrix53(m), 0u);
    LoadIndentityMatrix53(m);
    m[3][2] = 1e-300;
    EXPECT_EQ(IsIdentityMatrix53(m), 0u);
}

TEST(Matrix53, LoadMatrix53CarriesSinglePrecision) {
    Matrix53 m;
    LoadIndentityMatrix53(m);
    f64 *row = LoadMatrix53(m, 4, 0.1f, 2.0f, -3.5f);
    EXPECT_EQ(row, m[4]);
    EXPECT_EQ(m[4][0], static_cast<f64>(0.1f));
    // 0.1f widened to f64 is about 0.1000000015, not the double 0.1, so the value has passed
    // through single precision. 2.0 and -3.5 are exact in both types.
    EXPECT_NE(m[4][0], 0.1);
    EXPECT_EQ(m[4][2], -3.5);
}

TEST(Matrix53, RotationsTurnInTheDocumentedSense) {
    Matrix53 m;
    f64 out[3];
    LoadIndentityMatrix53(m);
    M4RotateZ(m, kPi / 2);
    TransformCoord(out, 1, 0, 0, m);
    EXPECT_NEAR(out[0], 0, 1e-15);
    EXPECT_NEAR(out[1], 1, 1e-15);
    EXPECT_NEAR(out[2], 0, 1e-15);

    LoadIndentityMatrix53(m);
    M4RotateX(m, kPi / 2);
    TransformCoord(out, 0, 1, 0, m);
    EXPECT_NEAR(out[2], 1, 1e-15); // right-handed: y goes to +z

    LoadIndentityMatrix53(m);
    M4RotateY(m, kPi / 2);
    TransformCoord(out, 0, 0, 1, m);
    EXPECT_NEAR(out[0], 1, 1e-15); // right-handed: z goes to +x

    f64 pts[2][3] = {{1, 0, 0}, {0, 1, 0}};
    zRot(kPi / 2, pts, 1);
    EXPECT_NEAR(pts[0][0], 0, 1e-15);
    EXPECT_NEAR(pts[0][1], 1, 1e-15);
    // pts + 1 with a count of 1 turns the second point alone; the first keeps the result of zRot.
    xRot(kPi / 2, pts + 1, 1); // the opposite sense of M4RotateX
    EXPECT_NEAR(pts[1][1], 0, 1e-15);
    EXPECT_NEAR(pts[1][2], -1, 1e-15);
    f64 z[1][3] = {{0, 0, 1}};
    yRot(kPi / 2, z, 1);
    EXPECT_NEAR(z[0][0], 1, 1e-15);
    EXPECT_NEAR(z[0][2], 0, 1e-15);
    f64 untouched[1][3] = {{1, 2, 3}};
    // A count of zero must leave the array as it is.
    zRot(1.0, untouched, 0);
    EXPECT_EQ(untouched[0][0], 1);
}

TEST(Matrix53, RotationsComposeAfterTheExistingOne) {
    // After M4RotateZ the image is first mapped by the old rotation, then turned about z.
    Matrix53 m;
    LoadIndentityMatrix53(m);
    M4RotateX(m, kPi / 2);
    M4RotateZ(m, kPi / 2);
    m[3][0] = 1.0; // centre
    m[4][2] = 5.0; // translation
    f64 out[3];
    TransformCoord(out, 2.0, 0, 0, m); // (1,0,0) -> x-turn (1,0,0) -> z-turn (0,1,0)
    EXPECT_NEAR(out[0], 0, 1e-15);
    EXPECT_NEAR(out[1], 1, 1e-15);
    EXPECT_NEAR(out[2], 5, 1e-15);
    TransformCoord(out, 1.0, 1.0, 0, m); // (0,1,0) -> (0,0,1) -> (0,0,1)
    EXPECT_NEAR(out[2], 6, 1e-15);
    // The way back starts from the transformed (1,1,0), so it has to undo the translation, both
    // turns and the centre, in that order, and end at (1,1,0) again in single precision.
    f32 back[3];
    BackTransformFCoord(back, static_cast<f32>(out[0]), static_cast<f32>(out[1]),
                        static_cast<f32>(out[2]), m);
    EXPECT_FLOAT_EQ(back[0], 1.0f);
    EXPECT_FLOAT_EQ(back[1], 1.0f);
    f64 viaFloat[3];
    transformFPoint(viaFloat, 1.0f, 1.0f, 0.0f, m);
    EXPECT_EQ(viaFloat[2], out[2]);
}

TEST(Matrix53, NormalsIgnoreCentreAndTranslation) {
    const Matrix53 m = SomeMotion();
    f64 n[3], p0[3], p1[3];
    // A normal is a direction, so it must equal the difference of two transformed points: centre
    // and translation cancel in p1 - p0 and the rotation alone remains.
    TransformNormal(n, 0.2, -0.3, 0.9, m);
    TransformCoord(p0, 0, 0, 0, m);
    TransformCoord(p1, 0.2, -0.3, 0.9, m);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(n[i], p1[i] - p0[i], 1e-12);
}

// The angles are compared exactly because these inputs hit comparisons with an exact zero. Such
// branches may leave the points elsewhere than the general case does: with p2 on -x no turn is
// made and p2 stays at negative x, whereas the general points below end at positive x.
TEST(FindTransformation, ExactZeroBranches) {
    f64 ax, ay, az;
    // p2 straight along -x stays on the negative x axis.
    FindTransformation(0, 0, 0, -1, 0, 0, 0, 0, 1, &ax, &ay, &az);
    EXPECT_EQ(az, 0.0);
    EXPECT_EQ(ay, 0.0);
    // p2 on +y: dx exactly 0.
    FindTransformation(0, 0, 0, 0, 1.5, 0, 0, 0, 1, &ax, &ay, &az);
    EXPECT_EQ(az, kPi / 2);
    // p3 with y exactly 0 and positive z after the first two rotations: angleX 0.
    FindTransformation(0, 0, 0, 1, 0, 0, 0, 0, 1, &ax, &ay, &az);
    // With no turn about x, p3 stays on the positive z side, while the general points below are
    // brought to negative z.
    EXPECT_EQ(ax, 0.0);
    // p3 on the line p1-p2: -pi/2.
    FindTransformation(0, 0, 0, 1, 0, 0, 2, 0, 0, &ax, &ay, &az);
    EXPECT_EQ(ax, -kPi / 2);
    // p2 straight along z: x2 exactly 0.
    FindTransformation(0, 0, 0, 0, 0, 2, 1, 0, 0, &ax, &ay, &az);
    EXPECT_EQ(ay, kPi / 2);
}

TEST(FindTransformation, PutsTheFrameInPlaceForGeneralPoints) {
    const f64 pts[][9] = {
        {1, 2, 3, 2.5, 2.9, 3.3, 0.2, 3.5, 2.1},
        {-1, 0.5, 2, -2.0, -0.5, 1.1, 0.3, 0.1, 4.0},
        {0, 0, 0, -1, -1, 1, 1, -2, -1},
        {5, 5, 5, 6, 4, 4, 4, 6, 7},
    };
    for (const auto &p : pts) {
        f64 ax, ay, az;
        FindTransformation(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], &ax, &ay, &az);
        // The three rotations turn about the origin, so p1 is subtracted first.
        f64 q[2][3] = {{p[3] - p[0], p[4] - p[1], p[5] - p[2]},
                       {p[6] - p[0], p[7] - p[1], p[8] - p[2]}};
        // The order z, y, x is part of the contract. The first turn clears y of p2, the second
        // clears its z, and the third leaves p2 on the x axis while it brings p3 into the xz
        // plane.
        zRot(az, q, 2);
        yRot(ay, q, 2);
        xRot(ax, q, 2);
        EXPECT_GT(q[0][0], 0);
        EXPECT_NEAR(q[0][1], 0, 1e-12);
        EXPECT_NEAR(q[0][2], 0, 1e-12);
        EXPECT_NEAR(q[1][1], 0, 1e-12);
        EXPECT_LT(q[1][2], 0);
    }
}

// Internal coordinates of a new atom d placed on a: the length d-a, the angle d-a-b and the
// torsion d-a-b-c, both angles in degrees.
struct Internal {
    f64 length, angle, torsion;
};

class AddAtomCTest : public ::testing::TestWithParam<Internal> {};

TEST_P(AddAtomCTest, MakesTheRequestedLengthAngleAndTorsion) {
    const Internal in = GetParam();
    // In the third frame a-b runs straight along -x and in the fourth along +z, two directions for
    // which FindTransformation has exact cases.
    const V frames[][3] = {
        {{1, 2, 3}, {2.5, 2.9, 3.3}, {3.1, 4.2, 2.6}},
        {{-3, 0.5, 1}, {-3.2, -1.0, 1.4}, {-1.9, -1.8, 2.2}},
        {{0, 0, 0}, {-1.5, 0, 0}, {-2, 1.2, 0.5}},
        {{10, -4, 2}, {10, -4, 3.5}, {11.2, -4.3, 4.1}},
    };
    for (const auto &f : frames) {
        V a = f[0], b = f[1], c = f[2];
        auto d =
            AddAtomC(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, in.length, in.angle, in.torsion);
        V dv{d[0], d[1], d[2]};
        EXPECT_NEAR(Len(Sub(dv, a)), in.length, 1e-9);
        EXPECT_NEAR(AngleDeg(dv, a, b), in.angle, 1e-7);
        EXPECT_NEAR(AngleDiff(Dihedral(dv, a, b, c), in.torsion), 0.0, 1e-7)
            << "torsion " << in.torsion;
    }
}

INSTANTIATE_TEST_SUITE_P(CallerTriples, AddAtomCTest,
                         ::testing::Values(Internal{1.229, 120.4, 180}, Internal{1.335, 116.1, -40},
                                           Internal{1.449, 121.9, 180}, Internal{1.522, 110.1, -65},
                                           Internal{1.0, 115, 120}, Internal{1.0, 115, 240},
                                           Internal{1.5, 60, 30}, Internal{1.5, 90, -150},
                                           Internal{1.1, 30, 0}, Internal{2.0, 175, 75}));

TEST(AddAtomC, CarbonylOxygenStaysInThePlaneAwayFromC) {
    // a, b, c in the xy plane.
    const V a{0, 0, 0}, b{-1.52, 0, 0}, c{0.6, 1.2, 0};
    auto d = AddAtomC(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, 1.229, 120.4, 180);
    // A torsion of 180 keeps d in the plane of a, b and c but across the line a-b. Since c has y =
    // 1.2, y of d must be negative.
    EXPECT_NEAR(d[2], 0.0, 1e-12);
    EXPECT_LT(d[1], 0.0); // opposite side of the line a-b from c
}

TEST(AddAtomWithAngles, MeetsBothAnglesWhenPossible) {
    const V a{0.5, -0.2, 0.1}, b{1.9, 0.3, 0.2}, c{-0.2, 1.1, -0.4};
    f64 out[3];
    AddAtomWithAngles(out, a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, 1.09, 109.5, 109.5);
    V d{out[0], out[1], out[2]};
    EXPECT_NEAR(Len(Sub(d, a)), 1.09, 1e-9);
    EXPECT_NEAR(AngleDeg(d, a, b), 109.5, 1e-7);
    EXPECT_NEAR(AngleDeg(d, a, c), 109.5, 1e-7);
}

TEST(AddAtomWithAngles, NoSolutionGivesTheMarker) {
    // a->b and a->c 60 degrees apart: 160 and 160 cannot both be met.
    f64 out[3];
    // A direction 160 degrees from a->b lies within 20 degrees of its reverse, and likewise for
    // a->c. The two reverses are 60 degrees apart, more than 20 + 20, so no direction meets both.
    const f64 s = std::sqrt(3.0) / 2;
    AddAtomWithAngles(out, 0, 0, 0, 1, 0, 0, 0.5, s, 0, 1.0, 160, 160);
    EXPECT_EQ(out[0], 999.99);
    EXPECT_EQ(out[1], 0.0);
    EXPECT_EQ(out[2], 0.0);
}

TEST(AddAtomWithAngles, DegenerateProjectionGivesTheMarkerNotNaN) {
    f64 out[3];
    // a->b straight along z: its xy projection is zero, the determinant is exactly 0.
    AddAtomWithAngles(out, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1.0, 110, 110);
    // This also rejects NaN, since a comparison with NaN is false.
    EXPECT_GT(out[0], 999.9);
    // Parallel projections (both along x in the xy plane).
    AddAtomWithAngles(out, 0, 0, 0, 1, 0, 1, 2, 0, -1, 1.0, 100, 100);
    // The projections (1,0) and (2,0) give the determinant 1 * 0 - 0 * 2 = 0, although the two
    // vectors themselves are not parallel.
    EXPECT_GT(out[0], 999.9);
    EXPECT_FALSE(std::isnan(out[1]));
}

TEST(CalcAngle, CollinearAndCoincidentPoints) {
    EXPECT_NEAR(CalcAngle(1, 0, 0, 0, 0, 0, -1, 0, 0), 180.0, 1e-12);
    EXPECT_NEAR(CalcAngle(1, 0, 0, 0, 0, 0, 2, 0, 0), 0.0, 1e-6);
    EXPECT_NEAR(CalcAngle(1, 0, 0, 0, 0, 0, 0, 3, 0), 90.0, 1e-12);
    // The first point coincides with the vertex, so there is no angle to measure. The result is
    // NaN, and a caller has to expect it.
    EXPECT_TRUE(std::isnan(CalcAngle(0, 0, 0, 0, 0, 0, 1, 0, 0)));
}

TEST(AddAtomMedian, OppositeToTheWeightedBisector) {
    f64 out[3];
    AddAtomMedian(out, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1.0);
    // The weights are reciprocal, about 0.935 for b and 1.070 for c, and n is about 1.421. The
    // atom lands at about (-0.658, -0.753, 0), turned away from c a little more than from b.
    const f64 wB = 115.0 / 123.0, wC = 123.0 / 115.0, n = std::sqrt(wB * wB + wC * wC);
    EXPECT_NEAR(out[0], -wB / n, 1e-12);
    EXPECT_NEAR(out[1], -wC / n, 1e-12);
    EXPECT_NEAR(out[2], 0, 1e-12);
    // A coordinate of 9e99 in b must come out as 9e99 in the result, not as a position computed
    // from it.
    AddAtomMedian(out, 0, 0, 0, 9e99, 0, 0, 0, 1, 0, 1.0);
    EXPECT_EQ(out[0], 9e99);
    EXPECT_EQ(out[2], 9e99);
}

TEST(DoAddAtom, TransAndCisInTheLocalFrame) {
    auto trans = DoAddAtom(1.0, 90, 180);
    EXPECT_NEAR(trans[2], 1.0, 1e-12); // opposite to c, which lies at negative z
    auto cis = DoAddAtom(1.0, 90, 0);
    EXPECT_NEAR(cis[2], -1.0, 1e-12);
}

using LayerRotation = ModelTest;

TEST_F(LayerRotation, FullTurnKeepsCoordinatesAndLeavesFrameAndMatrixAlone) {
    testing::MakeLayer(0, "AGK");
    PDB[0].hydrogens = static_cast<HydrogenRecord *>(std::calloc(1, sizeof(HydrogenRecord)));
    PDB[0].nbHydrogens = 1;
    PDB[0].hydrogens[0].x = 1.5;
    PDB[0].hydrogens[0].y = -2.0;
    PDB[0].bbox[1][0] = 3.0;
    PDB[0].frame.p[0][0] = 7.0;
    PDB[0].moveMatrix[4][1] = 2.0;
    const f64 before = PDB[0].groups[1]->coords()[2][1];
    ROTz(0, 2 * kPi);
    EXPECT_NEAR(PDB[0].groups[1]->coords()[2][1], before, 1e-12);
    ROTz(0, kPi / 2);
    // A quarter turn about z maps (x, y) to (-y, x), so the hydrogen at (1.5, -2) goes to (2,
    // 1.5). Hydrogens and the bounding box must follow the atoms, while frame and moveMatrix keep
    // their values.
    EXPECT_NEAR(PDB[0].hydrogens[0].x, 2.0, 1e-12);
    EXPECT_NEAR(PDB[0].hydrogens[0].y, 1.5, 1e-12);
    EXPECT_NEAR(PDB[0].bbox[1][1], 3.0, 1e-12);
    EXPECT_EQ(PDB[0].frame.p[0][0], 7.0);
    EXPECT_EQ(PDB[0].moveMatrix[4][1], 2.0);
    // ROTx turns in the sense of xRot, taking +z to +y, and not in that of M4RotateX.
    ROTx(0, kPi / 2); // group 0 slot 1: (0, 1, 1) -> ROTz (-1, 0, 1) -> ROTx (-1, 1, 0)
    EXPECT_NEAR(PDB[0].groups[0]->coords()[1][0], -1.0, 1e-12);
    EXPECT_NEAR(PDB[0].groups[0]->coords()[1][1], 1.0, 1e-12);
    EXPECT_NEAR(PDB[0].groups[0]->coords()[1][2], 0.0, 1e-12);
}

} // namespace
} // namespace ormex
