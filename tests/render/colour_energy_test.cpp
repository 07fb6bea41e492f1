// The energy colourings on real entries: every group's colour, read back as a place on the
// value ramp, against the value the energies of the layer's energy block give it by hand:
// the empirical energy around zero (lowest blue, zero green, highest red), the force-field
// energy over its range (lowest blue, highest red).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/folders.h"
#include "energy/energy.h"
#include "energy/energy_block.h"
#include "model/pdb_in.h"
#include "platform/headless/headless.h"
#include "render/colour_energy.h"
#include "settings/colors.h"
#include "settings/settings.h"
#include "view_fixture.h"

namespace ormex {
namespace {

using viewtest::ViewTest;

// The place on the ramp (0 blue, 0.25 cyan, 0.5 green, 0.75 yellow, 1 red, each step a
// linear blend) of a colour index of 32 levels a channel; -1 for a colour off the ramp.
f64 RampPlace(u32 index) {
    const int r = static_cast<int>(index >> 10 & 31), g = static_cast<int>(index >> 5 & 31),
              b = static_cast<int>(index & 31);
    if (r == 0 && b == 31) return 0.25 * g / 31;
    if (r == 0 && g == 31) return 0.25 + 0.25 * (31 - b) / 31;
    if (b == 0 && g == 31) return 0.5 + 0.25 * r / 31;
    if (b == 0 && r == 31) return 0.75 + 0.25 * (31 - g) / 31;
    return -1;
}
// Half a level of a channel, as a share of the ramp.
constexpr f64 kHalfLevel = 0.25 * 0.5 / 31 + 1e-9;

class EnergyColours : public ViewTest {
  protected:
    void SetUp() override {
        ViewTest::SetUp();
        UseStuffFolders((std::string(ORMEX_BIN_DIR) + "/_stuff_").c_str());
        gTempParID = kFolderTemp;
        temp_ = std::filesystem::temp_directory_path() /
                ("ormex_energy_colours_" + std::to_string(getpid()));
        std::filesystem::create_directories(temp_);
        SetFolderPath(kFolderTemp, temp_.c_str());
        gControlPanelColorKind = 1; // backbone
    }
    void TearDown() override {
        std::filesystem::remove_all(temp_);
        ViewTest::TearDown();
    }
    static i16 Load(const char *entry) {
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/" + entry;
        const i16 before = nbLayer;
        EXPECT_GT(LoadPdbLayers(path.c_str(), nullptr, 0), 0) << path;
        return static_cast<i16>(before + 1);
    }
    std::filesystem::path temp_;
};

// 1hpv: two protease chains and an inhibitor, whose energy is zero.
TEST_F(EnergyColours, EmpiricalEnergyLowestBlueZeroGreenHighestRed) {
    const i16 l = Load("1hpv.pdb.gz");
    ColorByEnergy(l, l, 0);
    const EnergyPair *e = EnergyKindOf(l, kEnergyPairPotential);
    ASSERT_NE(e, nullptr);
    const LayerRecord &L = PDB[l];
    f64 lo = 0, hi = 0;
    for (u16 g = 0; g < L.nbGroups; ++g) {
        lo = std::min<f64>(lo, e[g].smoothed);
        hi = std::max<f64>(hi, e[g].smoothed);
    }
    ASSERT_LT(lo, 0);
    ASSERT_GT(hi, 0);
    int zeros = 0;
    for (u16 g = 0; g < L.nbGroups; ++g) {
        const f64 v = e[g].smoothed;
        // lo at 0, zero at 0.5, hi at 1, linear on each side
        const f64 want = v < 0 ? 0.5 * (1 - v / lo) : 0.5 * (1 + v / hi);
        EXPECT_NEAR(RampPlace(L.groups[g]->backboneColor), want, kHalfLevel)
            << "group " << g << " energy " << v;
        if (v == lo) {
            EXPECT_EQ(L.groups[g]->backboneColor, Color2Index(RGBColor{0, 0, 65535}));
        }
        if (v == hi) {
            EXPECT_EQ(L.groups[g]->backboneColor, Color2Index(RGBColor{65535, 0, 0}));
        }
        if (v == 0) {
            ++zeros;
            EXPECT_EQ(L.groups[g]->backboneColor, Color2Index(RGBColor{0, 65535, 0}));
        }
    }
    EXPECT_GT(zeros, 0) << "the inhibitor has no pair energy";
    EXPECT_TRUE(headless::Messages().empty());
}

// Without the pair-potential file no layer gets an energy: nothing is coloured, and that is
// said once.
TEST_F(EnergyColours, EmpiricalEnergyThatCannotBeComputedLeavesTheColours) {
    const i16 l = Load("1ubi.pdb.gz");
    const i16 m = Load("1ubi.pdb.gz");
    SetFolderPath(kFolderStuff, temp_.c_str()); // no default.PP there
    std::vector<u32> before;
    for (i16 k : {l, m})
        for (u16 g = 0; g < PDB[k].nbGroups; ++g)
            before.push_back(PDB[k].groups[g]->backboneColor);
    headless::ResetHeadless();
    ColorByEnergy(l, m, 0);
    std::vector<u32> after;
    for (i16 k : {l, m})
        for (u16 g = 0; g < PDB[k].nbGroups; ++g)
            after.push_back(PDB[k].groups[g]->backboneColor);
    EXPECT_EQ(after, before);
    int said = 0;
    for (const std::string &text : headless::Messages())
        said += text == "Some layers were not coloured because their energy was not computed";
    EXPECT_EQ(said, 1);
}

// The force-field colouring with the terms given: each group at (raw - lo) / (hi - lo) of
// the layer's raw energies; the setting of the terms stays as it was.
TEST_F(EnergyColours, ForceFieldEnergyOverItsRange) {
    const i16 l = Load("1ubi.pdb.gz");
    const u16 kept = gLocalEnergyEvaluationFlags;
    ColorByForceFieldEnergyWith(l, l, kEnergyBonds | kEnergyAngles | kEnergyNonBonded, 0);
    EXPECT_EQ(gLocalEnergyEvaluationFlags, kept);
    const EnergyPair *e = EnergyKindOf(l, kEnergyForceField);
    ASSERT_NE(e, nullptr);
    const LayerRecord &L = PDB[l];
    f64 lo = 1e30, hi = -1e30;
    for (u16 g = 0; g < L.nbGroups; ++g) {
        lo = std::min<f64>(lo, e[g].raw);
        hi = std::max<f64>(hi, e[g].raw);
    }
    ASSERT_LT(lo, hi);
    int blue = 0, red = 0;
    for (u16 g = 0; g < L.nbGroups; ++g) {
        const f64 want = (e[g].raw - lo) / (hi - lo);
        EXPECT_NEAR(RampPlace(L.groups[g]->backboneColor), want, kHalfLevel)
            << "group " << g << " energy " << e[g].raw;
        blue += L.groups[g]->backboneColor == Color2Index(RGBColor{0, 0, 65535});
        red += L.groups[g]->backboneColor == Color2Index(RGBColor{65535, 0, 0});
    }
    EXPECT_GE(blue, 1);
    EXPECT_GE(red, 1);
    // Only the backbone was written (target kind 1).
    for (u16 g = 0; g < L.nbGroups; ++g)
        EXPECT_EQ(L.groups[g]->sideColor, blackColorIndex) << g;
}

} // namespace
} // namespace ormex
