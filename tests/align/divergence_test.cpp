// The divergence of the layers into the B-factors: for two layers the spread of an atom is
// its distance between them over the square root of 2; for more, the sample standard
// deviation of its places; and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "align/divergence.h"
#include "align_fixture.h"

namespace ormex::align_test {
namespace {

class DivergenceTest : public AlignTest {
  protected:
    void Copies(int n) {
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(LoadEntry(Fixture("pdb/1ubi.pdb.gz")), 1);
        currentControlLayer = 0;
    }
    static void Noise(i16 layer, unsigned seed) {
        std::mt19937 rng(seed);
        std::normal_distribution<double> noise(0, 0.5);
        for (u32 g = 0; g < PDB[layer].nbGroups; ++g)
            for (u32 s = 0; s < PDB[layer].groups[g]->atomCount; ++s)
                for (int k = 0; k < 3; ++k)
                    PDB[layer].groups[g]->coords()[s][k] += noise(rng);
    }
    static double Distance(const f64 *p, const f64 *q) {
        double d = 0;
        for (int k = 0; k < 3; ++k)
            d += (p[k] - q[k]) * (p[k] - q[k]);
        return std::sqrt(d);
    }
};

TEST_F(DivergenceTest, TwoLayersGiveTheDistanceOverRootTwo) {
    Copies(2);
    Noise(1, 3);
    currentControlLayer = 1;
    ASSERT_EQ(DoLayerDivergence(), 0);
    u32 atoms = 0;
    for (u32 g = 0; g < PDB[0].nbGroups; ++g)
        for (u32 s = 0; s < PDB[0].groups[g]->atomCount; ++s) {
            const f64 *p = PDB[0].groups[g]->coords()[s];
            const f64 *q = PDB[1].groups[g]->coords()[s];
            if (IsUndefinedCoord(p)) continue;
            const double expected = std::trunc(100 * Distance(p, q) / std::sqrt(2.0));
            // Within one hundredth: the truncation may fall either side of a rounding error.
            EXPECT_NEAR(PDB[0].atoms[g][s].bfactor, expected, 1.0) << g << " " << s;
            EXPECT_EQ(PDB[1].atoms[g][s].bfactor, PDB[0].atoms[g][s].bfactor);
            ++atoms;
        }
    EXPECT_GT(atoms, 600u);
}

TEST_F(DivergenceTest, IdenticalLayersZeroAndOneAtomOneAngstromApart) {
    Copies(2);
    ASSERT_EQ(DoLayerDivergence(), 0);
    for (i16 l : {0, 1})
        for (u32 g = 0; g < PDB[l].nbGroups; ++g)
            for (u32 s = 0; s < PDB[l].groups[g]->atomCount; ++s)
                ASSERT_EQ(PDB[l].atoms[g][s].bfactor, 0);
    PDB[1].groups[5]->coords()[2][1] += 1.0;
    // An atom 1000 A away: beyond what the field holds.
    PDB[1].groups[6]->coords()[0][0] += 1000.0;
    ASSERT_EQ(DoLayerDivergence(), 0);
    for (i16 l : {0, 1}) {
        EXPECT_EQ(PDB[l].atoms[5][2].bfactor, 70); // 100 x sqrt(0.25 + 0.25), truncated
        EXPECT_EQ(PDB[l].atoms[6][0].bfactor, 65535);
        EXPECT_EQ(PDB[l].atoms[5][1].bfactor, 0);
    }
}

TEST_F(DivergenceTest, ThreeLayersGiveTheSampleDeviation) {
    Copies(3);
    Noise(1, 11);
    Noise(2, 12);
    currentControlLayer = 2;
    ASSERT_EQ(DoLayerDivergence(), 0);
    // One atom worked by hand: mean of the three places, squares over n - 1 = 2.
    const u32 g = 20, s = 1;
    const f64 *p[3] = {PDB[0].groups[g]->coords()[s], PDB[1].groups[g]->coords()[s],
                       PDB[2].groups[g]->coords()[s]};
    double mean[3] = {0, 0, 0}, sum = 0;
    for (auto *x : p)
        for (int k = 0; k < 3; ++k)
            mean[k] += x[k] / 3;
    for (auto *x : p)
        sum += std::pow(Distance(x, mean), 2);
    EXPECT_NEAR(PDB[0].atoms[g][s].bfactor, std::trunc(100 * std::sqrt(sum / 2)), 1.0);
}

TEST_F(DivergenceTest, Refusals) {
    const char *mismatch =
        "Cannot color by divergence: All layers must have exactly the same number of residues";
    // One layer: refused without a note.
    Copies(1);
    const std::size_t loadNotes = MessageCount();
    EXPECT_EQ(DoLayerDivergence(), 1);
    EXPECT_EQ(MessageCount(), loadNotes);
    // No layer in the control panel (after a layer was closed).
    ASSERT_EQ(LoadEntry(Fixture("pdb/1ubi.pdb.gz")), 1);
    currentControlLayer = -1;
    EXPECT_EQ(DoLayerDivergence(), 1);
    EXPECT_TRUE(Shown("no layer is shown there"));
    currentControlLayer = 0;
    // Different slot counts in group 3: the groups before it have their values, the loaded
    // B-factors of the other layer after it are kept.
    PDB[1].groups[1]->coords()[0][0] += 1.0;
    const u16 loaded = PDB[1].atoms[10][0].bfactor;
    PDB[1].groups[3]->atomCount -= 1;
    EXPECT_EQ(DoLayerDivergence(), 1);
    EXPECT_TRUE(Shown(mismatch));
    EXPECT_EQ(PDB[1].atoms[1][0].bfactor, 70);
    EXPECT_EQ(PDB[1].atoms[10][0].bfactor, loaded);
    // Different group counts.
    const std::size_t notes = MessageCount();
    PDB[1].groups[3]->atomCount += 1;
    PDB[1].nbGroups -= 1;
    EXPECT_EQ(DoLayerDivergence(), 1);
    EXPECT_EQ(MessageCount(), notes + 1);
    PDB[1].nbGroups += 1;
}

} // namespace
} // namespace ormex::align_test
