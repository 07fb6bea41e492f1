// The colour model's factory tables against the tables in tests/fixtures/reference_tables/.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/reset.h"
#include "render/colour.h"
#include "settings/colors.h"

namespace ormex {
namespace {

// Compares the factory colour tables that ResetAllGlobals leaves in the globals with reference
// text files, and checks the value ramp between its stops. Lines loads a file without its blank
// lines, and ExpectTable parses the rows and compares them by position. A file that cannot be
// opened gives an empty list, which then fails the size check.
std::vector<std::string> Lines(const char *name) {
    std::ifstream in(std::string(ORMEX_FIXTURES) + "/reference_tables/" + name);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) out.push_back(l);
    return out;
}

class ColourFactoryTables : public ::testing::Test {
  protected:
    void SetUp() override { ResetAllGlobals(); }
    void TearDown() override { ResetAllGlobals(); }
};

// Each row holds an index, then red, green and blue. The size is asserted first because want[i] is
// read without a bounds check; a failed ASSERT leaves only this helper, and the calling test goes
// on.
void ExpectTable(const std::vector<std::string> &want, const RGBColor *got, int count) {
    ASSERT_EQ(want.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::istringstream s(want[i]);
        int k;
        unsigned r, g, b;
        s >> k >> r >> g >> b;
        ASSERT_EQ(k, i);
        EXPECT_EQ(got[i].red, r) << i;
        EXPECT_EQ(got[i].green, g) << i;
        EXPECT_EQ(got[i].blue, b) << i;
    }
}

TEST_F(ColourFactoryTables, NamedColoursHaveTheirFactoryValues) {
    ExpectTable(Lines("model_named_colours.txt"), gRGBColor, kNamedColorCount);
    for (int i = 0; i < kNamedColorCount; ++i)
        EXPECT_EQ(gIndexColor[i], Color2Index(gRGBColor[i])) << i;
}

TEST_F(ColourFactoryTables, PaletteHasItsTwentyEntriesRepeated) {
    const std::vector<std::string> want = Lines("model_palette.txt");
    ExpectTable(want, gDefaultColorLayer, kDefaultColorLayerFixed);
    // Past the fixed entries the palette wraps by modulo, so entry kDefaultColorLayerFixed must
    // equal entry 0.
    for (int k = kDefaultColorLayerFixed; k < kDefaultColorLayerCount; ++k) {
        const RGBColor &a = gDefaultColorLayer[k];
        const RGBColor &b = gDefaultColorLayer[k % kDefaultColorLayerFixed];
        EXPECT_TRUE(a.red == b.red && a.green == b.green && a.blue == b.blue) << k;
    }
}

TEST_F(ColourFactoryTables, ValueRampBlendsLinearlyBetweenItsStops) {
    // Between two stops one channel moves linearly while the others hold.
    struct Case {
        f64 v;
        unsigned r, g, b;
    } cases[] = {
        {0.0625, 0, 16383, 65535}, // a quarter of the way blue -> cyan
        {0.4375, 0, 65535, 16383}, // three quarters cyan -> green
        {0.5625, 16383, 65535, 0}, // a quarter green -> yellow
        {0.875, 65535, 32767, 0},  // half yellow -> red
    };
    // The expected components are truncated: 0.0625 / 0.25 is a quarter, and 65535 x 0.25 =
    // 16383.75 gives 16383.
    for (const Case &c : cases) {
        const RGBColor got = ValueRampColor(c.v);
        EXPECT_EQ(got.red, c.r) << c.v;
        EXPECT_EQ(got.green, c.g) << c.v;
        EXPECT_EQ(got.blue, c.b) << c.v;
    }
}

} // namespace
} // namespace ormex
