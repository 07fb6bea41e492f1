// The map table: the start values of its slots, and the maps of layers that go.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../model/layer_fixture.h"
#include "core/redraw.h"
#include "maps/maps.h"
#include "model/layers.h"

namespace ormex {
namespace {

using testing::MakeLayer;

class Layers : public testing::LayersTest {
  protected:
    static void AddMap(int slot, i16 layer) {
        EMap[slot].grid = static_cast<f32 *>(std::calloc(8, sizeof(f32)));
        EMap[slot].gridSize[0] = EMap[slot].gridSize[1] = EMap[slot].gridSize[2] = 2;
        EMap[slot].layer = layer;
        if (nbEmap < slot + 1) nbEmap = static_cast<u16>(slot + 1);
    }
};

TEST_F(Layers, MapsOfLaterLayersFollowTheMove) {
    MakeFive();
    AddMap(0, 1);
    AddMap(1, 4);
    DoRemoveLayer(2);
    EXPECT_EQ(nbEmap, 2);
    EXPECT_EQ(EMap[0].layer, 1);
    EXPECT_EQ(EMap[1].layer, 3);
}

TEST_F(Layers, DestroyingALayerRemovesItsConsecutiveMapsAndPacksTheRest) {
    MakeFive();
    AddMap(0, 0);
    AddMap(1, 1);
    AddMap(2, 1);
    AddMap(3, 3);
    DestroyLayer(1);
    EXPECT_EQ(nbEmap, 2);
    EXPECT_EQ(EMap[0].layer, 0);
    EXPECT_EQ(EMap[1].layer, 3);
    EXPECT_NE(EMap[1].grid, nullptr);
    EXPECT_EQ(EMap[2].grid, nullptr);
    EXPECT_EQ(EMap[3].grid, nullptr);
    EXPECT_EQ(gMustRedrawWindow & 0x41u, 0x41u);
}

TEST_F(Layers, RemovingTheOnlyLayerFreesItsMaps) {
    MakeLayer(0, "AG");
    AddMap(0, 0);
    DoRemoveLayer(0);
    EXPECT_EQ(nbEmap, 0);
    EXPECT_EQ(EMap[0].grid, nullptr);
}

TEST_F(Layers, DisposingEveryLayerFreesEveryMap) {
    MakeFive();
    AddMap(0, 2);
    DisposeAll();
    EXPECT_EQ(nbEmap, 0);
    EXPECT_EQ(EMap[0].grid, nullptr);
}

TEST(MapSlots, StartValuesOfTheDisplayFields) {
    InitMapSlots();
    for (const MapRecord &m : EMap) {
        EXPECT_EQ(m.levelShown[0], 1);
        EXPECT_EQ(m.levelShown[1], 0);
        EXPECT_FLOAT_EQ(m.level[1], 1.5f);
        EXPECT_DOUBLE_EQ(m.boxHalfSize[1], 7.5);
        EXPECT_EQ(m.displayStyle, 1u);
    }
    EXPECT_EQ(EMap[0].levelColor[0], (RGBColor{32767, 0, 0}));
    EXPECT_EQ(EMap[1].levelColor[0], (RGBColor{32767, 16383, 0}));
    EXPECT_EQ(EMap[1].levelColor[1], (RGBColor{0, 16383, 32767}));
    EXPECT_EQ(EMap[2].levelColor[1], (RGBColor{32767, 32767, 32767}));
}

} // namespace
} // namespace ormex
