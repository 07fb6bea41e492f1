// The alignment snapshot and its reference layer follow the layer table.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../model/layer_fixture.h"
#include "align/msf.h"
#include "model/layers.h"

namespace ormex {
namespace {

using Layers = testing::LayersTest;

// Removing layer 2 shifts the later layers down one, so index 4 must become 3 to name the same
// layer.
TEST_F(Layers, TheReferenceFollowsARemovalOfAnEarlierLayer) {
    MakeFive();
    gAlignRefSeq = 4;
    DoRemoveLayer(2);
    EXPECT_EQ(gAlignRefSeq, 3);
}

// Left at 2, the index would name whichever layer moved into the freed slot.
TEST_F(Layers, RemovingTheReferenceLayerFallsBackToLayerZero) {
    MakeFive();
    gAlignRefSeq = 2;
    DoRemoveLayer(2);
    EXPECT_EQ(gAlignRefSeq, 0);
}

// Slot 3 is the last one a count of 4 covers.
TEST_F(Layers, AlignmentSnapshot) {
    gMSF[3].cells = static_cast<MsfCell *>(std::malloc(16));
    gSSL = static_cast<f64 *>(std::malloc(8));
    gNbSEQ = 4;
    NilMSF(1);
    EXPECT_EQ(gNbSEQ, 0);
    EXPECT_EQ(gMSF[3].cells, nullptr);
    EXPECT_EQ(gSSL, nullptr);
}

// The test never calls NilMSF, so DisposeAll itself must clear the count and slot 1.
TEST_F(Layers, DisposingEveryLayerEmptiesTheSnapshot) {
    MakeFive();
    gMSF[1].cells = static_cast<MsfCell *>(std::malloc(16));
    gNbSEQ = 2;
    DisposeAll();
    EXPECT_EQ(gNbSEQ, 0);
    EXPECT_EQ(gMSF[1].cells, nullptr);
}

} // namespace
} // namespace ormex
