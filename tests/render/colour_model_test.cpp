// The colour model: screen colour indices, the value ramp, colour targets, undo of colours
// and the background and label adjustments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/fileutil.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "core/undo.h"
#include "model/layers.h"
#include "model/records.h"
#include "render/colour.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {
namespace {

// Exercises the colour model on a small layer built by hand: packing colours into indices, the
// value ramp, writing and copying group colour slots, undo, and the adjustments after a background
// or label colour change. The model works through globals (the selection flags, the target kind,
// the undo codes and the redraw mask), so each test starts and ends with a reset. Tests on groups
// call MakeLayer first, then set the selection and target kind before calling the function under
// test.
class Colour : public ::testing::Test {
  protected:
    void SetUp() override { ResetAllGlobals(); }
    void TearDown() override { ResetAllGlobals(); }

    // One layer of n groups, each slot holding its own distinct index.
    static void MakeLayer(int n) {
        nbLayer = 0;
        ResetLayerInfos(0);
        // A failed ASSERT returns from MakeLayer only, so the calling test would go on without its
        // groups.
        ASSERT_EQ(AllocateMemoryForNewLayer(0), 0);
        for (int g = 0; g < n; ++g) {
            GroupRecord *gr = NewGroupRecord(1);
            gr->kind = 'A';
            gr->atomCount = 1;
            // The bases lie 100 apart, so a value tells both slot and group: 201 is the backbone
            // of group 1. This holds for up to 100 groups.
            gr->sideColor = 100 + g;
            gr->backboneColor = 200 + g;
            gr->ribbonColor = 300 + g;
            gr->labelColor = 400 + g;
            gr->surfaceColor = 500 + g;
            PDB[0].groups[g] = gr;
            PDB[0].atoms[g] = static_cast<AtomRecord *>(std::calloc(2, sizeof(AtomRecord)));
        }
        PDB[0].nbGroups = static_cast<u16>(n);
    }
    static GroupRecord &G(int g) { return *PDB[0].groups[g]; }
};

bool Same(const RGBColor &a, const RGBColor &b) {
    return a == b;
}

// Expanding an index to a full colour must lose nothing, since files and the adjustment functions
// go through colours and come back to indices.
TEST_F(Colour, IndexRoundTripsForEveryIndex) {
    for (u32 i = 0; i < kColorIndexCount; ++i) {
        RGBColor c;
        Index2Color(i, &c);
        ASSERT_EQ(Color2Index(&c), i) << i;
    }
}

TEST_F(Colour, IndexBehavesLikeASixteenBitScreen) {
    EXPECT_EQ(Color2Index(RGBColor{0, 0, 0}), 0u);
    EXPECT_EQ(Color2Index(RGBColor{65535, 65535, 65535}), 0x7FFFu);
    // Red sits in bits 10 to 14, green in 5 to 9 and blue in 0 to 4, so white is 0x7FFF and pure
    // blue is 31.
    EXPECT_EQ(Color2Index(RGBColor{65535, 0, 0}), 31u << 10);
    EXPECT_TRUE(Same(Index2Color(0x7FFF), RGBColor{65535, 65535, 65535}));
    EXPECT_TRUE(Same(Index2Color(31), RGBColor{0, 0, 65535}));
    // Colours closer than one of 32 levels share an index; the displayed colour is coarser.
    EXPECT_EQ(Color2Index(RGBColor{32767, 0, 0}), Color2Index(RGBColor{31000, 500, 700}));
    EXPECT_NE(Color2Index(RGBColor{32767, 0, 0}), Color2Index(RGBColor{36000, 0, 0}));
    // The factory background is not the index of any factory named colour.
    const u32 bg = Color2Index(RGBColor{0, 0, 8192});
    // A slot holding the background's index means "coloured by element", so a named colour with
    // the same index could not be told from that mark.
    for (const RGBColor &c : kFactoryRGBColor)
        EXPECT_NE(Color2Index(c), bg);
}

TEST_F(Colour, ColoursWrittenWithTwoDecimalsReadBackToTheSameIndex) {
    // The tag records write component / 65535 with two decimals and read back
    // trunc(value x 65535).
    for (u32 level = 0; level < 32; ++level) {
        // Runs the three channels through all 32 levels in different orders; 7 is odd, so level *
        // 7 % 32 repeats no value. Level 5 gives red 5, green 26 and blue 35 % 32 = 3.
        const u32 index = level << 10 | (31 - level) << 5 | (level * 7 % 32);
        const RGBColor c = Index2Color(index);
        char text[3][16];
        DBL2Str(c.red / 65535.0, text[0], 2);
        DBL2Str(c.green / 65535.0, text[1], 2);
        DBL2Str(c.blue / 65535.0, text[2], 2);
        RGBColor back;
        // Two decimals move a component in steps of about 655, well below the roughly 2000 between
        // neighbouring levels, so the index can survive although the exact component does not.
        back.red = static_cast<u16>(std::atof(text[0]) * 65535);
        back.green = static_cast<u16>(std::atof(text[1]) * 65535);
        back.blue = static_cast<u16>(std::atof(text[2]) * 65535);
        EXPECT_EQ(Color2Index(back), index) << text[0] << " " << text[1] << " " << text[2];
    }
}

TEST_F(Colour, ValueRamp) {
    struct Case {
        f64 v;
        RGBColor want;
    } cases[] = {
        {0.0, {0, 0, 65535}},       {0.25, {0, 65535, 65535}}, {0.5, {0, 65535, 0}},
        {0.75, {65535, 65535, 0}},  {1.0, {65535, 0, 0}},      {1.2, {65535, 0, 0}},
        {-0.1, {0, 0, 65535}},      {NAN, {65535, 0, 0}},      {0.125, {0, 32767, 65535}},
        {0.375, {0, 65535, 32767}},
    };
    // Values below 0 take the blue end, while values above 1 and NaN take the red end. Between
    // stops the component is truncated: 0.125 is halfway to cyan, and 32767.5 becomes 32767.
    for (const Case &c : cases) {
        const RGBColor got = ValueRampColor(c.v);
        EXPECT_TRUE(Same(got, c.want))
            << c.v << ": " << got.red << " " << got.green << " " << got.blue;
        EXPECT_EQ(ValueRampIndex(c.v), Color2Index(c.want));
    }
    f32 a, b;
    BlueGreenGradient(NAN, &a, &b);
    EXPECT_EQ(a, 1.0f);
    // A ramp section is a quarter of the range wide, so the moving channel climbs at four times
    // the input: 0.1 x 4 = 0.4, while the other is still full.
    GreenRedGradient(0.1f, &a, &b);
    EXPECT_FLOAT_EQ(a, 0.4f);
    EXPECT_FLOAT_EQ(b, 1.0f);
}

TEST_F(Colour, FactoryTablesAndIndexedColours) {
    EXPECT_TRUE(Same(gRGBColor[kColorNitrogen], RGBColor{15728, 20971, 65535}));
    EXPECT_TRUE(Same(gDefaultColorLayer[0], RGBColor{65535, 65535, 0}));
    EXPECT_TRUE(Same(gDefaultColorLayer[19], RGBColor{32767, 65535, 52428}));
    for (int k = 20; k < kDefaultColorLayerCount; ++k)
        EXPECT_TRUE(Same(gDefaultColorLayer[k], gDefaultColorLayer[k - 20])) << k;

    // Changing a named colour does not by itself update what is derived from it; InitIndexedColors
    // must run afterwards to refresh the index table and the element colours.
    gRGBColor[kColorSulphur] = RGBColor{1000, 2000, 60000};
    InitIndexedColors();
    EXPECT_EQ(gIndexColor[kColorSulphur], Color2Index(RGBColor{1000, 2000, 60000}));
    EXPECT_EQ(periodicTable[16].color, gIndexColor[kColorSulphur]);
    EXPECT_EQ(periodicTable[6].color, gIndexColor[kColorCarbon]);
    EXPECT_EQ(periodicTable[1].color, gIndexColor[kColorHydrogen]);
    // Elements without a named colour of their own, such as 26, and the entry 0 share the colour
    // for other elements.
    EXPECT_EQ(periodicTable[26].color, gIndexColor[kColorOtherElement]);
    EXPECT_EQ(periodicTable[0].color, gIndexColor[kColorOtherElement]);
    EXPECT_EQ(gLabelColorIndex, Color2Index(gLabelColor));
    EXPECT_EQ(blueIndex, Color2Index(RGBColor{16000, 21000, 65535}));
    EXPECT_EQ(yellowIndex, Color2Index(RGBColor{65535, 62000, 0}));
    EXPECT_FLOAT_EQ(gGLStereoLeftColor[0], gRGBStereoLeftColor.red / 65535.0f);
}

// Only group 1 is selected, so groups 0 and 2 show whether an unselected group is written by
// mistake.
TEST_F(Colour, ColorSelectedWritesTheTargetSlots) {
    MakeLayer(3);
    G(1).flags |= kGroupSelected;
    gControlPanelColorKind = kTargetBackboneAndSide;
    ColorSelected(0, 7);
    EXPECT_EQ(G(1).sideColor, 7u);
    EXPECT_EQ(G(1).backboneColor, 7u);
    EXPECT_EQ(G(0).sideColor, 100u);
    const struct {
        i16 kind;
        u32 GroupRecord::*slot;
    } kinds[] = {{kTargetBackbone, &GroupRecord::backboneColor},
                 {kTargetSideChain, &GroupRecord::sideColor},
                 {kTargetRibbon, &GroupRecord::ribbonColor},
                 {kTargetLabel, &GroupRecord::labelColor},
                 {kTargetSurface, &GroupRecord::surfaceColor}};
    for (const auto &k : kinds) {
        gControlPanelColorKind = k.kind;
        // The colour differs for each kind, so a value left by an earlier pass cannot satisfy the
        // check.
        ColorSelected(0, 1000 + k.kind);
        EXPECT_EQ(G(1).*k.slot, static_cast<u32>(1000 + k.kind));
        EXPECT_NE(G(2).*k.slot, static_cast<u32>(1000 + k.kind));
    }
}

// With the backbone-and-side target only one colour is saved per group, the backbone's. For group
// 0, 200 is saved, both slots become 42, and the swap puts 200 in both, so the side chain does not
// return to its initial 100.
TEST_F(Colour, SaveColourSwapWithKindZero) {
    MakeLayer(2);
    gControlPanelColorKind = kTargetBackboneAndSide;
    SaveColors(0);
    EXPECT_EQ(UndoCode, 13);
    EXPECT_EQ(RedoCode, 0);
    EXPECT_EQ(undoLayersConcerned, 0u);
    G(0).flags |= kGroupSelected;
    G(1).flags |= kGroupSelected;
    ColorSelected(0, 42);
    SwapColors(0);
    EXPECT_EQ(G(0).backboneColor, 200u); // the saved backbone colour
    EXPECT_EQ(G(0).sideColor, 200u);
    EXPECT_EQ(G(0).savedColor, 42u); // the former side-chain colour
}

// SwapColors exchanges the slot with the saved colour, so one call undoes and the next redoes. The
// ribbons go from 9 to 300 + g, then to 9 and back again.
TEST_F(Colour, SwapTwiceRestoresRibbons) {
    MakeLayer(3);
    gControlPanelColorKind = kTargetRibbon;
    SaveColors(0);
    for (int g = 0; g < 3; ++g)
        G(g).ribbonColor = 9;
    SwapColors(0);
    for (int g = 0; g < 3; ++g)
        EXPECT_EQ(G(g).ribbonColor, 300u + g);
    SwapColors(0);
    SwapColors(0);
    for (int g = 0; g < 3; ++g)
        EXPECT_EQ(G(g).ribbonColor, 300u + g);
}

TEST_F(Colour, CopyBackboneToBoth) {
    MakeLayer(2);
    gMustRedrawWindow = 0;
    // The arguments are the first and last layer, then the source and destination kinds.
    CopyColors(0, 0, kTargetBackbone, kTargetBackboneAndSide);
    EXPECT_EQ(G(1).sideColor, 201u);
    EXPECT_EQ(G(1).backboneColor, 201u);
    EXPECT_EQ(gMustRedrawWindow, 0x6Fu);
    // The first copy left 200 in both slots of group 0, so its label goes from 400 to 200.
    CopyColors(0, 0, kTargetBackboneAndSide, kTargetLabel); // kind 0 reads the side chain
    EXPECT_EQ(G(0).labelColor, 200u);
    // The first layer is above the last, so nothing is copied; otherwise the label would become
    // the ribbon's 300.
    CopyColors(1, 0, kTargetRibbon, kTargetLabel); // empty range
    EXPECT_EQ(G(0).labelColor, 200u);
}

// Slots equal to the old background index must follow the background, or they would turn into an
// ordinary fixed colour and lose their meaning of "by element".
TEST_F(Colour, BackgroundChangeKeepsColouringByElement) {
    MakeLayer(3);
    const RGBColor oldBg{0, 0, 8192}, newBg{65535, 65535, 65535};
    const u32 oldIdx = Color2Index(oldBg), newIdx = Color2Index(newBg);
    const u32 red = Color2Index(RGBColor{65535, 0, 0});
    // group 0: side chain by element, red backbone
    G(0).sideColor = oldIdx;
    G(0).backboneColor = red;
    // group 1: ribbon and label by element
    G(1).ribbonColor = oldIdx;
    G(1).labelColor = oldIdx;
    // group 2: a colour that happens to be the new background's index
    G(2).surfaceColor = newIdx;
    // A selection and a target kind are set beforehand so the checks below can show that the call
    // leaves both as the user had them.
    G(1).flags |= kGroupSelected;
    gControlPanelColorKind = kTargetLabel;

    gMustRedrawWindow = 0;
    AdjustBGindexColor(0, oldBg, oldIdx, 1); // same colour: nothing
    EXPECT_EQ(gMustRedrawWindow, 0u);
    EXPECT_EQ(G(0).sideColor, oldIdx);

    // With a last argument of 0, slots holding the given index are changed to the index of the
    // given colour.
    AdjustBGindexColor(0, newBg, oldIdx, 0);
    EXPECT_EQ(G(0).sideColor, newIdx);
    // The red backbone of group 0 is lost because its side chain matched and that pass writes the
    // backbone too.
    EXPECT_EQ(G(0).backboneColor, newIdx); // kind 0 first writes both slots
    EXPECT_EQ(G(1).ribbonColor, newIdx);
    EXPECT_EQ(G(1).labelColor, newIdx);
    EXPECT_EQ(G(1).sideColor, 101u);
    EXPECT_EQ(G(2).surfaceColor, newIdx); // now means "by element"
    EXPECT_EQ(gControlPanelColorKind, kTargetLabel);
    EXPECT_TRUE(G(1).flags & kGroupSelected);
    EXPECT_FALSE(G(0).flags & kGroupSelected);
    EXPECT_EQ(gMustRedrawWindow, 0x1u);

    // The reader of a file: the file's background back to the current one.
    AdjustBGindexColor(0, newBg, oldIdx, 1);
    // With a last argument of 1 the direction turns round: slots holding the index of the given
    // colour receive the given index, so newIdx becomes oldIdx.
    EXPECT_EQ(G(1).ribbonColor, oldIdx);
}

// Only labels holding the old index change: 55 becomes red, while group 1 keeps 401. The selection
// made before the call must survive it.
TEST_F(Colour, LabelColourChange) {
    MakeLayer(2);
    G(0).labelColor = 55;
    G(0).flags |= kGroupSelected;
    AdjustLabelindexColor(0, RGBColor{65535, 0, 0}, 55);
    EXPECT_EQ(G(0).labelColor, Color2Index(RGBColor{65535, 0, 0}));
    EXPECT_EQ(G(1).labelColor, 401u);
    EXPECT_TRUE(G(0).flags & kGroupSelected);
    gMustRedrawWindow = 0;
    // Index2Color(401) packs back to 401, so old and new are the same and no redraw is asked for,
    // even though group 1 has a matching label.
    AdjustLabelindexColor(0, Index2Color(401), 401);
    EXPECT_EQ(gMustRedrawWindow, 0u);
}

} // namespace
} // namespace ormex
