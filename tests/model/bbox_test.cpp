// Bounding box corners and the count of ticked layers.
#include "model/bbox.h"

#include <gtest/gtest.h>

#include "core/reset.h"
#include "model/records.h"
#include "pdb_test_util.h"

namespace ormex {
namespace {

// Bounding boxes are built from given limits or from a layer's atoms, and marked layers are
// counted. Each test starts and ends with all globals reset, so the layers it adds are the only
// ones.
class BboxTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetAllGlobals(); }
    void TearDown() override { ResetAllGlobals(); }
};

TEST_F(BboxTest, CornerOrder) {
    i16 l = testing_util::NewTestLayer();
    CreateBoundingBox(l, 0, 0, 0, 1, 2, 3);
    // Corner 0 is the maximum and corner 1 the minimum; the rest mix the two. Different sizes
    // along x, y and z make a swapped axis show up.
    const f64 expected[8][3] = {{1, 2, 3}, {0, 0, 0}, {0, 0, 3}, {0, 2, 0},
                                {1, 0, 0}, {0, 2, 3}, {1, 0, 3}, {1, 2, 0}};
    for (int c = 0; c < 8; ++c)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(PDB[l].bbox[c][k], expected[c][k]) << c << "," << k;
}

TEST_F(BboxTest, RecomputeSkipsUndefinedSlots) {
    i16 l = testing_util::NewTestLayer();
    testing_util::AddTestGroup(
        l, "LIG", kKindHetero, 0x43, 'A',
        {{" C1 ", -1, 2, 5, 0, 6}, {" C2 ", 9e99, 9e99, 9e99, 0, 6}, {" C3 ", 4, -3, 0.5, 0, 6}});
    // The 9e99 atom must not stretch the box: the maximum (4, 2, 5) and minimum (-1, -3, 0.5) come
    // from C1 and C3 alone.
    RecomputeBBox(l);
    EXPECT_EQ(PDB[l].bbox[0][0], 4);
    EXPECT_EQ(PDB[l].bbox[0][1], 2);
    EXPECT_EQ(PDB[l].bbox[0][2], 5);
    EXPECT_EQ(PDB[l].bbox[1][0], -1);
    EXPECT_EQ(PDB[l].bbox[1][1], -3);
    EXPECT_EQ(PDB[l].bbox[1][2], 0.5);
    // Nothing defined: min 1e7, max -1e7.
    PDB[l].groups[0]->atomCount = 0;
    RecomputeBBox(l);
    EXPECT_EQ(PDB[l].bbox[1][0], 1e7);
    EXPECT_EQ(PDB[l].bbox[0][0], -1e7);
}

TEST_F(BboxTest, TickedLayers) {
    EXPECT_EQ(CountLayerInfoSelectedLayers(), 0);
    testing_util::NewTestLayer();
    testing_util::NewTestLayer();
    testing_util::NewTestLayer();
    PDB[0].flags |= kLayerMarked;
    // Layer 1 stays unmarked between two marked ones, so the count has to go on past a gap.
    PDB[2].flags |= kLayerMarked;
    EXPECT_EQ(CountLayerInfoSelectedLayers(), 2);
}

} // namespace
} // namespace ormex
