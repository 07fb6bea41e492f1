// The colour tables: screen colour indices, named colours, palette, ramps.
#include "settings/colors.h"

#include <cmath>

namespace ormex {

namespace {
constexpr u32 kLevels = 31; // highest 5-bit level

// Rounds c * 31 / 65535 to the nearest level in integers; both sides are doubled so that the added
// half is whole. 32767 gives 15 and 32768 gives 16. The largest product still fits in 32 bits.
u32 Level(u16 c) {
    return (static_cast<u32>(c) * kLevels * 2 + 65535) / (2 * 65535);
}
// The inverse of Level, rounded the same way: level 1 gives 2114 and level 31 gives 65535.
u16 Component(u32 level) {
    return static_cast<u16>((level * 65535 * 2 + kLevels) / (2 * kLevels));
}
} // namespace

// ---------------------------------------------------------------- screen colour index
u32 Color2Index(const RGBColor &c) {
    // Full red and green without blue give 31 << 10 | 31 << 5 = 32736.
    return Level(c.red) << 10 | Level(c.green) << 5 | Level(c.blue);
}

// A null pointer gives 0, which is also the index of black.
u32 Color2Index(const RGBColor *c) {
    return c ? Color2Index(*c) : 0;
}

RGBColor Index2Color(u32 index) {
    // The masks ignore bits above the lowest 15, so kColorIndexPending would come out as white.
    return RGBColor{Component(index >> 10 & 31), Component(index >> 5 & 31), Component(index & 31)};
}

void Index2Color(u32 index, RGBColor *out) {
    if (out) *out = Index2Color(index);
}

// ---------------------------------------------------------------- tables
const RGBColor kFactoryRGBColor[kNamedColorCount] = {
    {65535, 65535, 65535}, // carbon
    {19660, 52428, 65535}, // hydrogen
    {15728, 20971, 65535}, // nitrogen
    {65535, 0, 0},         // oxygen
    {65535, 43253, 5898},  // phosphorus
    {65535, 61602, 0},     // sulphur
    {40959, 40959, 40959}, // other elements
    {65535, 0, 0},         // acidic residue
    {16383, 16383, 58981}, // basic residue
    {65535, 58981, 0},     // polar residue
    {40959, 40959, 40959}, // non-polar residue
    {65535, 61602, 0},     // disulfide bond
    {0, 65535, 0},         // strong H-bond
    {36863, 45055, 36863}, // weak H-bond
    {65535, 28180, 65535}, // clash
    {65535, 0, 0},         // helix
    {65535, 65535, 0},     // strand
    {40959, 40959, 40959}, // coil
};

// Visible to other files only through the extern declaration in colors.h, as a const object is
// otherwise local to its file.
const RGBColor kFactoryDefaultColorLayer[kDefaultColorLayerFixed] = {
    {65535, 65535, 0},     {19660, 19660, 65535}, {0, 65535, 0},         {65535, 0, 0},
    {52428, 52428, 52428}, {65535, 0, 65535},     {0, 65535, 65535},     {65535, 32767, 32767},
    {32767, 32767, 65535}, {32767, 65535, 32767}, {65535, 65535, 19660}, {39321, 19660, 65535},
    {0, 65535, 19660},     {65535, 0, 19660},     {19660, 65535, 0},     {65535, 19660, 65535},
    {19660, 65535, 65535}, {65535, 32767, 52428}, {52428, 32767, 65535}, {32767, 65535, 52428},
};

RGBColor gRGBColor[kNamedColorCount];
u32 gIndexColor[kNamedColorCount];
RGBColor gDefaultColorLayer[kDefaultColorLayerCount];
u32 gLabelColorIndex = 0;
u32 gINDEXStereoLeftColor = 0;
u32 gINDEXStereoRightColor = 0;
RGBColor redRGBcolor = {65535, 0, 0};
RGBColor yellowRGBcolor = {65535, 62000, 0};
RGBColor blueRGBcolor = {16000, 21000, 65535};
u32 yellowIndex = 0;
u32 blueIndex = 0;

void InitDefaultColors() {
    for (int i = 0; i < kNamedColorCount; ++i)
        gRGBColor[i] = kFactoryRGBColor[i];
    // Repeats the 20 factory colours over the 128 entries: entry 25 takes colour 5 and the last,
    // 127, takes colour 7.
    for (int i = 0; i < kDefaultColorLayerCount; ++i)
        gDefaultColorLayer[i] = kFactoryDefaultColorLayer[i % kDefaultColorLayerFixed];
}

namespace {
// The colour tables hold their factory values from the start of the run.
struct ColourInit {
    // The settings start-up calls InitDefaultColors too. Either may run first, since both copy the
    // same constant tables.
    ColourInit() { InitDefaultColors(); }
} gColourInit;
} // namespace

// Meant for x from 0 to 0.5: a rises over the first quarter, then b falls over the second. At
// 0.375, a is 1 and b is 0.5.
void BlueGreenGradient(f32 x, f32 *a, f32 *b) {
    if (x <= 0.25f) {
        *a = 4.0f * x;
        *b = 1.0f;
    } else {
        *a = 1.0f;
        *b = 1.0f - 4.0f * (x - 0.25f);
    }
}

void GreenRedGradient(f32 x, f32 *a, f32 *b) {
    BlueGreenGradient(x, a, b);
}

RGBColor ValueRampColor(f64 v) {
    // Must precede the clamps, whose comparisons are false for NaN and would let it through.
    if (std::isnan(v)) return RGBColor{65535, 0, 0};
    if (v < 0.0) v = 0.0;
    if (v > 1.0) v = 1.0;
    f32 a, b;
    // Truncates, so 0.5 gives 32767. The clamp above keeps the input within 0 to 1, which the u16
    // conversion needs.
    auto chan = [](f32 x) { return static_cast<u16>(static_cast<f64>(x) * 65535.0); };
    // The halves meet in pure green. In the first, green rises and blue falls; in the second, red
    // rises and green falls. The value 0.375 gives (0, 65535, 32767) and 0.625 gives (32767,
    // 65535, 0).
    if (v < 0.5) {
        BlueGreenGradient(static_cast<f32>(v), &a, &b);
        return RGBColor{0, chan(a), chan(b)};
    }
    GreenRedGradient(static_cast<f32>(v - 0.5), &a, &b);
    return RGBColor{chan(a), chan(b), 0};
}

u32 ValueRampIndex(f64 v) {
    return Color2Index(ValueRampColor(v));
}

} // namespace ormex
