// The data-model tables and geometry against independent references: the
// residue templates and the element table against hand-written tables, and AddAtomC against
// the step-by-step placement through the angles of FindTransformation.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model/geometry.h"
#include "model/records.h"
#include "model_fixture.h"

namespace ormex {
namespace {

std::vector<std::string> Lines(const char *name) {
    std::ifstream in(std::string(ORMEX_FIXTURES) + "/reference_tables/" + name);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) out.push_back(l);
    return out;
}

// One row of aaName in the text form of the reference table.
std::string TemplateLine(const ResidueTemplate &t) {
    std::ostringstream s;
    s << std::string(t.name, 3) << ' ' << t.code << ' ' << t.nbSideChain << ' ' << t.nbHydrogens
      << ' ' << static_cast<int>(t.polar) << ' ';
    for (int k = 0; k < t.nbSideChain + t.nbHydrogens; ++k) {
        if (k) s << '|';
        s << '[' << std::string(t.atoms[k], 6) << ']';
    }
    return s.str();
}

TEST(ModelReferenceTables, ResidueTemplatesMatchTheReferenceTable) {
    const std::vector<std::string> want = Lines("model_residue_templates.txt");
    ASSERT_EQ(want.size(), static_cast<std::size_t>(kNbResidueTemplates));
    for (int i = 0; i < kNbResidueTemplates; ++i) {
        EXPECT_EQ(TemplateLine(aaName[i]), want[i]) << "row " << i;
        // The unused descriptors are zero bytes.
        for (int k = aaName[i].nbSideChain + aaName[i].nbHydrogens; k < kTemplateDescriptors; ++k)
            for (int j = 0; j < 6; ++j)
                EXPECT_EQ(aaName[i].atoms[k][j], 0) << i << " " << k;
    }
}

TEST(ModelReferenceTables, ElementTableMatchesTheReferenceTable) {
    ResetPeriodicTable();
    const std::vector<std::string> want = Lines("model_elements.txt");
    ASSERT_EQ(want.size(), static_cast<std::size_t>(kNbElements));
    for (int i = 0; i < kNbElements; ++i) {
        std::istringstream s(want[i]);
        int row;
        std::string sym;
        float radius;
        s >> row >> sym >> radius;
        ASSERT_EQ(row, i);
        EXPECT_STREQ(periodicTable[i].symbol, sym.c_str()) << i;
        EXPECT_EQ(periodicTable[i].radius, radius) << sym;
        EXPECT_EQ(periodicTable[i].symbol[3], 0) << i;
        if (i == 0) continue;
        // Every symbol is found again from its letters, a one-letter symbol with a blank.
        const char second = sym.size() > 1 ? sym[1] : ' ';
        EXPECT_EQ(FindElementSymbol(static_cast<u8>(sym[0]), second), i) << sym;
        // An upper-case second letter is lower-cased; '_' and ',' count as none.
        if (sym.size() > 1)
            EXPECT_EQ(FindElementSymbol(
                          static_cast<u8>(sym[0]),
                          static_cast<char>(std::toupper(static_cast<unsigned char>(sym[1])))),
                      i)
                << sym;
        else
            EXPECT_EQ(FindElementSymbol(static_cast<u8>(sym[0]), '_'), i) << sym;
    }
    EXPECT_EQ(FindElementSymbol('c', ' '), 0); // the first letter keeps its case
}

// The placement exactly as described step by step: the angles of FindTransformation, the atom
// in the local frame, the three rotations undone, a added.
std::array<f64, 3> StepwiseAddAtomC(const f64 a[3], const f64 b[3], const f64 c[3], f64 length,
                                    f64 angle, f64 torsion) {
    f64 ax, ay, az;
    FindTransformation(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], &ax, &ay, &az);
    const std::array<f64, 3> local = DoAddAtom(length, angle, torsion);
    f64 d[1][3] = {{local[0], local[1], local[2]}};
    xRot(-ax, d, 1);
    yRot(-ay, d, 1);
    zRot(-az, d, 1);
    return {a[0] + d[0][0], a[1] + d[0][1], a[2] + d[0][2]};
}

TEST(AddAtomGeometry, AddAtomCEqualsTheStepwisePlacementForGeneralPoints) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<f64> coord(-20.0, 20.0), len(0.9, 2.1), ang(20.0, 170.0),
        tor(-180.0, 180.0);
    for (int n = 0; n < 500; ++n) {
        const f64 a[3] = {coord(rng), coord(rng), coord(rng)};
        const f64 b[3] = {coord(rng), coord(rng), coord(rng)};
        const f64 c[3] = {coord(rng), coord(rng), coord(rng)};
        const f64 L = len(rng), alpha = ang(rng), tau = tor(rng);
        const auto want = StepwiseAddAtomC(a, b, c, L, alpha, tau);
        const auto got =
            AddAtomC(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], L, alpha, tau);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], want[k], 1e-9) << "case " << n << " axis " << k;
    }
}

TEST(AddAtomGeometry, MotionEqualsTheExplicitMatrixProduct) {
    // p' = (p - c) R + t written out with an independently built rotation: R = Rz(a) as a
    // matrix acting on row vectors, turning +a about z.
    const f64 a = 0.7;
    Matrix53 m;
    LoadIndentityMatrix53(m);
    M4RotateZ(m, a);
    m[3][0] = 1, m[3][1] = 2, m[3][2] = 3;
    m[4][0] = -4, m[4][1] = 5, m[4][2] = 0.5;
    const f64 p[3] = {2.5, -1.0, 7.0};
    const f64 q[3] = {p[0] - 1, p[1] - 2, p[2] - 3};
    const f64 want[3] = {q[0] * std::cos(a) - q[1] * std::sin(a) - 4,
                         q[0] * std::sin(a) + q[1] * std::cos(a) + 5, q[2] + 0.5};
    f64 out[3];
    TransformCoord(out, p[0], p[1], p[2], m);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(out[k], want[k], 1e-12);
    Matrix53 inv;
    InverseMatrix53(inv, m);
    f64 back[3];
    TransformCoord(back, out[0], out[1], out[2], inv);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(back[k], p[k], 1e-12);
}

} // namespace
} // namespace ormex
