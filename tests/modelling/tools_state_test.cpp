// The bond-rotation and loop tools forget a layer that goes and follow a removal.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../model/layer_fixture.h"
#include "model/layers.h"
#include "modelling/tools_state.h"

namespace ormex {
namespace {

using Layers = testing::LayersTest;

// Taking out layer 2 moves the later layers down one place, so an index a tool holds above it must
// drop with them: 3 becomes 2, 4 becomes 3.
TEST_F(Layers, ToolsFollowARemovalOfAnEarlierLayer) {
    MakeFive();
    gTorsion.layer = 3;
    gRebuiltLoop.layer = 4;
    DoRemoveLayer(2);
    EXPECT_EQ(gTorsion.layer, 2);
    EXPECT_EQ(gRebuiltLoop.layer, 3);
}

// The work pointer must be null as well as the flag cleared, or a later rotation could find a
// stale buffer.
TEST_F(Layers, DestroyingTheToolsLayerEndsTheBondRotation) {
    MakeFive();
    gTorsion.layer = 1;
    gTorsionInProgress = 1;
    gTorsion.work[0] = std::malloc(8);
    DestroyLayer(1);
    EXPECT_EQ(gTorsionInProgress, 0);
    EXPECT_EQ(gTorsion.work[0], nullptr);
}

TEST_F(Layers, DisposingEveryLayerEndsTheTools) {
    MakeFive();
    gTorsionInProgress = 1;
    // Neither tool is given a layer here: both must end whatever index they hold.
    gRebuiltLoop.nbLoaded = 5;
    DisposeAll();
    EXPECT_EQ(gTorsionInProgress, 0);
    EXPECT_EQ(gRebuiltLoop.nbLoaded, 0);
}

} // namespace
} // namespace ormex
