// The colour tables. Every stored colour (the five colour slots of a group and its undo
// copy, surface vertices and pieces, element colours) is a screen colour index: the colour
// as a 16-bit screen shows it, 5 bits per component (see docs/colour.md). A group slot
// equal to the background's index means "colour each atom by its element".
#pragma once
#include "platform/rgbcolor.h"
#include "platform/types.h"

namespace ormex {

// ---------------------------------------------------------------- screen colour index
// index = r5 << 10 | g5 << 5 | b5, each 5-bit level the nearest of 32 evenly spaced levels
// (level q shows as round(q * 65535 / 31)). Deterministic; equal colours give equal indices;
// Color2Index(Index2Color(i)) == i; a colour written with two decimals reads back to the
// same index.
u32 Color2Index(const RGBColor &color);
u32 Color2Index(const RGBColor *color);
RGBColor Index2Color(u32 index);
void Index2Color(u32 index, RGBColor *out);
constexpr u32 kColorIndexCount = 32768;        // indices 0 .. 32767
constexpr u32 kColorIndexPending = 0xFFFFFFFF; // a slot about to be chosen (never an index)

// ---------------------------------------------------------------- named colours
enum NamedColor : int {
    kColorCarbon = 0,
    kColorHydrogen = 1,
    kColorNitrogen = 2,
    kColorOxygen = 3,
    kColorPhosphorus = 4,
    kColorSulphur = 5,
    kColorOtherElement = 6,
    kColorAcidic = 7,
    kColorBasic = 8,
    kColorPolar = 9,
    kColorNonPolar = 10,
    kColorDisulfide = 11,
    kColorStrongHbond = 12,
    kColorWeakHbond = 13,
    kColorClash = 14,
    kColorHelix = 15,
    kColorStrand = 16,
    kColorCoil = 17,
};
constexpr int kNamedColorCount = 18;
extern RGBColor gRGBColor[kNamedColorCount]; // setting, saved in the preferences
extern u32 gIndexColor[kNamedColorCount];    // matching screen colour indices
extern const RGBColor kFactoryRGBColor[kNamedColorCount];

// ---------------------------------------------------------------- palette by number
constexpr int kDefaultColorLayerCount = 128;
constexpr int kDefaultColorLayerFixed = 20; // entry k + 20 equals entry k
extern RGBColor gDefaultColorLayer[kDefaultColorLayerCount];
extern const RGBColor kFactoryDefaultColorLayer[kDefaultColorLayerFixed];

// Factory values of gRGBColor and gDefaultColorLayer (the settings initialisation calls it).
void InitDefaultColors();

// ---------------------------------------------------------------- derived indices
extern u32 gLabelColorIndex;
extern u32 gINDEXStereoLeftColor;
extern u32 gINDEXStereoRightColor;
extern RGBColor redRGBcolor;    // (65535, 0, 0)
extern RGBColor yellowRGBcolor; // (65535, 62000, 0)
extern RGBColor blueRGBcolor;   // (16000, 21000, 65535)
extern u32 yellowIndex;
extern u32 blueIndex;

// ---------------------------------------------------------------- ramps
// x <= 0.25: a = 4x, b = 1; otherwise (also NaN) a = 1, b = 1 - 4(x - 0.25).
void BlueGreenGradient(f32 x, f32 *a, f32 *b);
void GreenRedGradient(f32 x, f32 *a, f32 *b);
// The value ramp: 0 blue, 0.25 cyan, 0.5 green, 0.75 yellow, 1 red, linear in between;
// clamped to 0..1; NaN gives pure red.
RGBColor ValueRampColor(f64 v);
u32 ValueRampIndex(f64 v);

} // namespace ormex
