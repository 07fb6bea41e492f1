// The chain-end refinements RefineNtermAA and RefineCtermAA on their own, with a residue fit
// whose best lies at known turns: the score is highest when the residue's CA stands on a
// target point (the CA turned by a known angle about the first axis) and, much more weakly,
// when the atom the second axis moves (N for the N terminus, C for the C terminus) stands on
// a second target (that atom, once the first turn is made, turned by a known angle about
// the second axis). The scans try 24 turns of 15 degrees, then 1-degree turns from 7.5
// degrees before the best one; angles on that grid (in either sense of turning) are met
// exactly, so both atoms end on their targets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/geometry.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "modelling/density_refine.h"
#include "modelling/density_rotamer.h"
#include "sidechain_fixture.h"

namespace ormex {
namespace {

using namespace sidechain_test;

struct Vec {
    f64 x[3];
};

Vec At(i16 layer, u16 g, u16 slot) {
    const f64 *p = PDB[layer].groups[g]->coords()[slot];
    return Vec{{p[0], p[1], p[2]}};
}

// p turned by `degrees` about the axis from a towards b (right-handed), by Rodrigues'
// formula: computed here, apart from the program's turning primitives.
Vec Turned(const Vec &p, const Vec &a, const Vec &b, f64 degrees) {
    f64 u[3], v[3], n = 0;
    for (int k = 0; k < 3; ++k) {
        u[k] = b.x[k] - a.x[k];
        n += u[k] * u[k];
        v[k] = p.x[k] - a.x[k];
    }
    n = std::sqrt(n);
    for (f64 &c : u)
        c /= n;
    const f64 t = degrees * M_PI / 180.0, cs = std::cos(t), sn = std::sin(t);
    const f64 dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    const f64 cross[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                          u[0] * v[1] - u[1] * v[0]};
    Vec out;
    for (int k = 0; k < 3; ++k)
        out.x[k] = a.x[k] + v[k] * cs + cross[k] * sn + u[k] * dot * (1 - cs);
    return out;
}

f64 Distance(const Vec &a, const Vec &b) {
    return std::sqrt(Dist2(a.x, b.x));
}

// The fit the refinements score with: the targets of the CA and of the second atom.
Vec gCATarget, gSecondTarget;
u16 gSecondSlot = 0;
u32 gFits = 0;

f32 Fit(i16 layer, u16 group) {
    ++gFits;
    return static_cast<f32>(-(1000.0 * Distance(At(layer, group, 1), gCATarget) +
                              Distance(At(layer, group, gSecondSlot), gSecondTarget)));
}
bool HasValues() {
    return true;
}
void WithFit(f64, void (*body)(void *), void *ctx) {
    body(ctx);
}

class DensityRefine : public SidechainTest {
  protected:
    void SetUp() override {
        SidechainTest::SetUp();
        ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
        // MET 1 .. GLY 76, then the OXT pseudo-group of the file's terminal oxygen
        ASSERT_EQ(PDB[0].nbGroups, 77);
        ASSERT_EQ(PDB[0].groups[0]->kind, 'M');
        ASSERT_EQ(PDB[0].groups[75]->kind, 'G');
        ASSERT_TRUE(PDB[0].groups[76]->flags & kGroupOXT);
        gFits = 0;
        InstallDensityResidueFit({&HasValues, &WithFit, &Fit});
    }
    void TearDown() override {
        InstallDensityResidueFit({nullptr, nullptr, nullptr});
        SidechainTest::TearDown();
    }
};

// The first turn's targets on the grid in either sense: 99.5 = 105 - 7.5 + 2 and 260.5 = 255 -
// 7.5 + 13; the second's: 40.5 = 45 - 7.5 + 3 and 319.5 = 315 - 7.5 + 12.
constexpr f64 kFirstTurn = 99.5, kSecondTurn = 40.5;

// Points the fit at residue g of layer 0: its CA's target is the CA turned kFirstTurn about
// a -> b, and the target of its atom `second` that atom (so turned) turned kSecondTurn more
// about the residue's own atoms axisFrom -> axisTo (so turned); the turned N, CA and C go to
// turned[0..2]. gMutation names the residue, as the residue builder leaves it.
void Aim(u16 g, const Vec &a, const Vec &b, u16 second, u16 axisFrom, u16 axisTo, Vec turned[3]) {
    for (u16 s = 0; s < 3; ++s)
        turned[s] = Turned(At(0, g, s), a, b, kFirstTurn);
    gCATarget = turned[1];
    gSecondSlot = second;
    gSecondTarget = Turned(turned[second], turned[axisFrom], turned[axisTo], kSecondTurn);
    gMutation.layer = 0;
    gMutation.group = g;
}

// MET 1 as the residue added before the N terminus: the whole residue turns about GLN 2's
// N -> CA, then its N (and CB) about its CA -> C.
TEST_F(DensityRefine, TheNTerminalResidueEndsWhereTheFitIsBest) {
    const u16 g = 0;
    const Vec n2 = At(0, 1, 0);
    Vec turned[3];
    Aim(g, n2, At(0, 1, 1), 0, 1, 2, turned);
    const f64 bondBefore = Distance(At(0, g, 1), At(0, g, 2));
    RefineNtermAA(0, g);
    EXPECT_EQ(gFits, 2u * (24 + 15)); // two scans of 24 and 15 turns
    EXPECT_LT(Distance(At(0, g, 1), gCATarget), 1e-6);
    EXPECT_LT(Distance(At(0, g, 2), turned[2]), 1e-6); // C lies on the second axis
    EXPECT_LT(Distance(At(0, g, 0), gSecondTarget), 1e-6);
    EXPECT_NEAR(Distance(At(0, g, 1), At(0, g, 2)), bondBefore, 1e-9);
    // the next residue has not moved
    EXPECT_LT(Distance(At(0, 1, 0), n2), 1e-12);
}

// GLY 76 as the residue added after the C terminus: the whole residue turns about GLY 75's
// C -> CA, then the atoms after its CA about its N -> CA.
TEST_F(DensityRefine, TheCTerminalResidueEndsWhereTheFitIsBest) {
    const u16 g = 75;
    const Vec c75 = At(0, g - 1, 2);
    Vec turned[3];
    Aim(g, c75, At(0, g - 1, 1), 2, 0, 1, turned);
    RefineCtermAA(0, g);
    EXPECT_EQ(gFits, 2u * (24 + 15));
    EXPECT_LT(Distance(At(0, g, 1), gCATarget), 1e-6);
    EXPECT_LT(Distance(At(0, g, 0), turned[0]), 1e-6); // N lies on the second axis
    EXPECT_LT(Distance(At(0, g, 2), gSecondTarget), 1e-6);
    // the new O is placed on the turned C: 1.229 A from it
    EXPECT_NEAR(Distance(At(0, g, 3), At(0, g, 2)), 1.229, 1e-3);
    EXPECT_LT(Distance(At(0, g - 1, 2), c75), 1e-12);
}

// Without a fit installed (no map), or at the chain end that has no neighbour to turn
// about, nothing moves.
TEST_F(DensityRefine, NothingMovesWithoutAFitOrANeighbour) {
    const ResidueSnapshot first = ResidueSnapshot::Of(0, 0), last = ResidueSnapshot::Of(0, 75);
    RefineNtermAA(0, 76); // no group after the last
    RefineCtermAA(0, 0);  // no group before the first
    EXPECT_EQ(gFits, 0u);
    InstallDensityResidueFit({nullptr, nullptr, nullptr});
    RefineNtermAA(0, 0);
    RefineCtermAA(0, 75);
    EXPECT_TRUE(ResidueSnapshot::Of(0, 0) == first);
    EXPECT_TRUE(ResidueSnapshot::Of(0, 75) == last);
}

} // namespace
} // namespace ormex
