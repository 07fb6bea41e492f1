// The map table: the start values of its slots, and the maps of layers that go.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../model/layer_fixture.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "maps/maps.h"
#include "model/layers.h"
#include "platform/headless/headless.h"
#include "start_state.h"

namespace ormex {
namespace {

using testing::MakeLayer;

// Tests the shared map table: the slots in EMap, their count nbEmap and the selected slot curEmap.
// Two fixtures fill slots by hand, then the tests run layer removal, map removal, sub-box clamping
// or scratch reservation and check that the maps in use stay packed from slot 0. Separate tests
// cover the start values of the slots and the statistics of a large array of values.
class Layers : public testing::LayersTest {
  protected:
    // Raises nbEmap only when the slot lies past the counted ones, so slots must be filled from 0
    // up without gaps for the count to match the maps in use.
    static void AddMap(int slot, i16 layer) {
        EMap[slot].grid = static_cast<f32 *>(std::calloc(8, sizeof(f32)));
        EMap[slot].extent[0] = EMap[slot].extent[1] = EMap[slot].extent[2] = 2;
        EMap[slot].layer = layer;
        if (nbEmap < slot + 1) nbEmap = static_cast<u16>(slot + 1);
    }
};

// Taking layer 2 out of five moves layers 3 and 4 down by one, so the map on layer 4 must then say
// 3.
TEST_F(Layers, MapsOfLaterLayersFollowTheMove) {
    MakeFive();
    AddMap(0, 1);
    AddMap(1, 4);
    DoRemoveLayer(2);
    EXPECT_EQ(nbEmap, 2);
    EXPECT_EQ(EMap[0].layer, 1);
    EXPECT_EQ(EMap[1].layer, 3);
}

// Slots 1 and 2 go together and the map of slot 3 lands in slot 1. Its layer number stays 3:
// unlike DoRemoveLayer, DestroyLayer is expected not to renumber the later layers.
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
    // Both bits of the mask must be set; other redraw bits may be set too.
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
        EXPECT_EQ(m.showLevel[0], 1);
        EXPECT_EQ(m.showLevel[1], 0);
        EXPECT_FLOAT_EQ(m.level[1], 1.5f);
        EXPECT_DOUBLE_EQ(m.halfSize[1], 7.5);
        EXPECT_EQ(m.displayStyle, 1);
    }
    EXPECT_EQ(EMap[0].levelColor[0], (RGBColor{32767, 0, 0}));
    EXPECT_EQ(EMap[1].levelColor[0], (RGBColor{32767, 16383, 0}));
    EXPECT_EQ(EMap[1].levelColor[1], (RGBColor{0, 16383, 32767}));
    EXPECT_EQ(EMap[2].levelColor[1], (RGBColor{32767, 32767, 32767}));
}

} // namespace
} // namespace ormex

namespace ormex {
namespace {

class MapTable : public StartStateTest {
  protected:
    // A map of 2 x 3 x 4 points from index (1, 2, 3) in the next slot, counted.
    static void AddMap(i16 layer = 0) {
        // nbEmap is the next slot, so the table must have room before the call.
        MapRecord &m = EMap[nbEmap];
        m.grid = static_cast<f32 *>(std::calloc(24, sizeof(f32)));
        const i32 first[3] = {1, 2, 3}, extent[3] = {2, 3, 4};
        for (int k = 0; k < 3; ++k) {
            m.firstIndex[k] = first[k];
            m.extent[k] = extent[k];
            // The last index is inclusive: 1 + 2 - 1 = 2, 2 + 3 - 1 = 4 and 3 + 4 - 1 = 6.
            m.lastIndex[k] = first[k] + extent[k] - 1;
        }
        m.cell[0] = m.cell[1] = m.cell[2] = 10;
        m.cell[3] = m.cell[4] = m.cell[5] = 90;
        m.layer = static_cast<u16>(layer);
        // The name keeps the slot the map was made in, which identifies it after it has moved.
        std::snprintf(m.name, sizeof m.name, "map%d", nbEmap);
        ++nbEmap;
    }
};

TEST_F(MapTable, DestroyingTheMiddleMapMovesTheLaterOnesDown) {
    AddMap();
    AddMap();
    AddMap();
    // The selected map is the one that moves; the selection must fall back to 0, not follow it to
    // slot 1.
    curEmap = 2;
    std::strcpy(gAnswerString, "answer");
    DestroyEDM(1);
    EXPECT_EQ(nbEmap, 2);
    EXPECT_EQ(curEmap, 0);
    EXPECT_STREQ(EMap[1].name, "map2");
    EXPECT_NE(EMap[1].grid, nullptr);
    EXPECT_EQ(EMap[2].grid, nullptr);
    EXPECT_EQ(gAnswerString[0], 0);
    EXPECT_EQ(gMustRedrawWindow & (kRedrawGraphic | kRedrawMapInfo),
              kRedrawGraphic | kRedrawMapInfo);
    DestroyEDM(0);
    // The first call moved the remaining map down to slot 0, so the same number removes it.
    DestroyEDM(0);
    EXPECT_EQ(nbEmap, 0);
}

TEST_F(MapTable, AMapWithoutValuesIsRemovableAndAFreeSlotIsNoMap) {
    AddMap();
    AddMap();
    // The slot still counts as a map after this, because nbEmap covers it.
    std::free(EMap[0].grid);
    EMap[0].grid = nullptr;
    DestroyEDM(4); // a free slot
    EXPECT_EQ(nbEmap, 2);
    DestroyEDM(0);
    EXPECT_EQ(nbEmap, 1);
    EXPECT_STREQ(EMap[0].name, "map1");
}

TEST_F(MapTable, TheDisplayedSubBoxIsClampedIntoTheStoredBlock) {
    AddMap(); // x 1..2, y 2..4, z 3..6
    // Check_EmapBoundaries takes no slot number and works on the selected map.
    curEmap = 0;
    struct {
        i32 req[6];
        i32 first[3], last[3];
    } cases[] = {
        {{1, 3, 4, 2, 3, 5}, {1, 3, 4}, {2, 3, 5}},       // inside: as asked
        {{-5, -5, -5, 99, 99, 99}, {1, 2, 3}, {2, 4, 6}}, // larger: the block
        {{50, 50, 50, 60, 60, 60}, {2, 4, 6}, {2, 4, 6}}, // beyond: the far edge
        {{-9, -9, -9, -8, -8, -8}, {1, 2, 3}, {1, 2, 3}}, // before: the near edge
        {{2, 4, 6, 1, 2, 3}, {2, 4, 6}, {1, 2, 3}},       // first above last: kept so
    };
    // Each bound is clamped on its own axis: a request of 50 gives 2, 4 and 6.
    for (const auto &c : cases) {
        Check_EmapBoundaries(c.req[0], c.req[1], c.req[2], c.req[3], c.req[4], c.req[5]);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(EMap[0].shownFirst[k], c.first[k]);
            EXPECT_EQ(EMap[0].shownLast[k], c.last[k]);
        }
    }
}

TEST_F(MapTable, ScratchSlotsAreRefusedWhenTheTableIsFull) {
    for (int k = 0; k < 5; ++k)
        AddMap();
    // Reserving must leave nbEmap at 5, or the AddMap below would miss the last slot.
    EXPECT_EQ(ReserveScratchMapSlots(1), 5);
    EXPECT_TRUE(headless::Messages().empty());
    // The grooves need two scratch slots: only one is left.
    EXPECT_EQ(ReserveScratchMapSlots(2), -1);
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_EQ(headless::Messages()[0], "Maximum number of Maps exceeded.");
    AddMap();
    EXPECT_EQ(ReserveScratchMapSlots(1), -1);
    EXPECT_FALSE(MapSlotFree());
    DestroyEDM(5);
    EXPECT_TRUE(MapSlotFree());
    const i16 s = ReserveScratchMapSlots(1);
    ASSERT_EQ(s, 5);
    EMap[s].grid = static_cast<f32 *>(std::calloc(8, sizeof(f32)));
    // Selects the scratch slot, so that releasing it has to reset the selection.
    curEmap = static_cast<u16>(s);
    ReleaseScratchMapSlots(s, 1);
    EXPECT_EQ(EMap[s].grid, nullptr);
    EXPECT_EQ(curEmap, 0);
    EXPECT_EQ(nbEmap, 5);
}

TEST(MapStatisticsTest, SumsInDoublePrecision) {
    // 2^24 + 1 values of 1.0 around one 3.0: an f32 sum stops growing at 2^24.
    const u64 n = (1u << 24) + 2;
    // With one 3.0 the sum is n + 2, which makes the mean 1 + 2 / n.
    std::vector<f32> v(n, 1.0f);
    v[7] = 3.0f;
    const MapStatistics st = ComputeMapStatistics(v.data(), n);
    const f64 mean = (static_cast<f64>(n) + 2.0) / static_cast<f64>(n);
    EXPECT_NEAR(st.mean, mean, 1e-12);
    // Sum of squares: (n - 1)(1 - mean)^2 + (3 - mean)^2, over n - 1.
    const f64 ss = (static_cast<f64>(n) - 1) * (1 - mean) * (1 - mean) + (3 - mean) * (3 - mean);
    EXPECT_NEAR(st.sigma, std::sqrt(ss / (static_cast<f64>(n) - 1)), 1e-9);
    EXPECT_EQ(st.min, 1.0f);
    EXPECT_EQ(st.max, 3.0f);
    // A single value would make the divisor n - 1 zero; sigma is defined as 0 there.
    EXPECT_EQ(ComputeMapStatistics(v.data(), 1).sigma, 0.0);
}

} // namespace
} // namespace ormex
