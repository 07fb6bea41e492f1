// The colour model: screen colour indices, named colours, palette, colour targets, the value
// ramp, and the operations that save, swap, copy and adjust group colours.
#include "render/colour.h"

#include <cmath>

#include "app/redraw.h"
#include "app/undo.h"
#include "app/windows.h"
#include "model/records.h"
#include "model/reset.h"
#include "model/selection.h"
#include "render/scene.h"
#include "settings/settings.h"

namespace ormex {

namespace {
constexpr u32 kModelViews = 0x6F; // redraw bits of all model views
constexpr u32 kLevels = 31;       // highest 5-bit level

u32 Level(u16 c) { return (static_cast<u32>(c) * kLevels * 2 + 65535) / (2 * 65535); }
u16 Component(u32 level) { return static_cast<u16>((level * 65535 * 2 + kLevels) / (2 * kLevels)); }
} // namespace

// ---------------------------------------------------------------- screen colour index
u32 Color2Index(const RGBColor& c) { return Level(c.red) << 10 | Level(c.green) << 5 | Level(c.blue); }

u32 Color2Index(const RGBColor* c) { return c ? Color2Index(*c) : 0; }

RGBColor Index2Color(u32 index) {
    return RGBColor{Component(index >> 10 & 31), Component(index >> 5 & 31), Component(index & 31)};
}

void Index2Color(u32 index, RGBColor* out) {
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
i16 gControlPanelColorKind = kTargetBackboneAndSide;
u32 gLabelColorIndex = 0;
u32 gINDEXStereoLeftColor = 0;
u32 gINDEXStereoRightColor = 0;
RGBColor redRGBcolor = {65535, 0, 0};
RGBColor yellowRGBcolor = {65535, 62000, 0};
RGBColor blueRGBcolor = {16000, 21000, 65535};
u32 yellowIndex = 0;
u32 blueIndex = 0;

void InitDefaultColors() {
    for (int i = 0; i < kNamedColorCount; ++i) gRGBColor[i] = kFactoryRGBColor[i];
    for (int i = 0; i < kDefaultColorLayerCount; ++i)
        gDefaultColorLayer[i] = kFactoryDefaultColorLayer[i % kDefaultColorLayerFixed];
}

namespace {
void ResetColourModel() {
    InitDefaultColors();
    gControlPanelColorKind = kTargetBackboneAndSide;
    InitIndexedColors();
}
// The colour tables hold their factory values from the start of the run.
struct ColourInit {
    ColourInit() { InitDefaultColors(); }
} gColourInit;
GlobalResetRegistrar gColourReset(&ResetColourModel, 20);
} // namespace

// ---------------------------------------------------------------- slots by target kind
void SetGroupColorByKind(GroupRecord& g, i16 kind, u32 index) {
    switch (kind) {
    case kTargetBackbone: g.backboneColor = index; break;
    case kTargetSideChain: g.sideColor = index; break;
    case kTargetRibbon: g.ribbonColor = index; break;
    case kTargetLabel: g.labelColor = index; break;
    case kTargetSurface: g.surfaceColor = index; break;
    default:
        g.backboneColor = index;
        g.sideColor = index;
        break;
    }
}

u32 GetGroupColorByKind(const GroupRecord& g, i16 kind) {
    switch (kind) {
    case kTargetBackbone: return g.backboneColor;
    case kTargetRibbon: return g.ribbonColor;
    case kTargetLabel: return g.labelColor;
    case kTargetSurface: return g.surfaceColor;
    default: return g.sideColor;
    }
}

namespace {

template <typename Fn>
void ForGroups(i16 layer, Fn fn) {
    if (layer < 0 || layer >= kMaxLayers) return;
    LayerRecord& L = PDB[layer];
    if (!L.groups) return;
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g]) fn(*L.groups[g]);
}

u32* SlotOf(GroupRecord& g, i16 kind) {
    switch (kind) {
    case kTargetBackbone: return &g.backboneColor;
    case kTargetRibbon: return &g.ribbonColor;
    case kTargetLabel: return &g.labelColor;
    case kTargetSurface: return &g.surfaceColor;
    default: return &g.sideColor;
    }
}

} // namespace

// ---------------------------------------------------------------- indices
void InitIndexedColors() {
    redRGBcolor = {65535, 0, 0};
    yellowRGBcolor = {65535, 62000, 0};
    blueRGBcolor = {16000, 21000, 65535};
    blueIndex = Color2Index(blueRGBcolor);
    yellowIndex = Color2Index(yellowRGBcolor);

    gLabelColorIndex = Color2Index(gLabelColor);
    gINDEXStereoLeftColor = Color2Index(gRGBStereoLeftColor);
    gINDEXStereoRightColor = Color2Index(gRGBStereoRightColor);
    for (int c = 0; c < 3; ++c) {
        const u16 l = c == 0 ? gRGBStereoLeftColor.red : c == 1 ? gRGBStereoLeftColor.green : gRGBStereoLeftColor.blue;
        const u16 r = c == 0 ? gRGBStereoRightColor.red : c == 1 ? gRGBStereoRightColor.green : gRGBStereoRightColor.blue;
        gGLStereoLeftColor[c] = static_cast<f32>(l / 65535.0);
        gGLStereoRightColor[c] = static_cast<f32>(r / 65535.0);
    }

    for (int i = 0; i < kNamedColorCount; ++i) gIndexColor[i] = Color2Index(gRGBColor[i]);

    for (int e = 0; e < kNbElements; ++e) {
        int named;
        switch (e) {
        case 1: named = kColorHydrogen; break;
        case 6: named = kColorCarbon; break;
        case 7: named = kColorNitrogen; break;
        case 8: named = kColorOxygen; break;
        case 15: named = kColorPhosphorus; break;
        case 16: named = kColorSulphur; break;
        default: named = kColorOtherElement; break;
        }
        periodicTable[e].color = gIndexColor[named];
    }

    if (RenderWithGL) GL_init();
}

// ---------------------------------------------------------------- operations
void ColorSelected(i16 layer, u32 index) {
    const i16 kind = gControlPanelColorKind;
    ForGroups(layer, [=](GroupRecord& g) {
        if (g.flags & kGroupSelected) SetGroupColorByKind(g, kind, index);
    });
}

void SaveColors(i16 layer) {
    const i16 kind = gControlPanelColorKind;
    ForGroups(layer, [=](GroupRecord& g) {
        g.savedColor = (kind == kTargetBackboneAndSide) ? g.backboneColor : GetGroupColorByKind(g, kind);
    });
    UndoCode = 13;
    RedoCode = 0;
    undoLayersConcerned = static_cast<u32>(layer);
}

void SwapColors(i16 layer) {
    const i16 kind = gControlPanelColorKind;
    ForGroups(layer, [=](GroupRecord& g) {
        if (kind >= kTargetBackbone && kind <= kTargetSurface) {
            u32* slot = SlotOf(g, kind);
            const u32 t = *slot;
            *slot = g.savedColor;
            g.savedColor = t;
        } else {
            const u32 formerSide = g.sideColor;
            g.backboneColor = g.savedColor;
            g.sideColor = g.savedColor;
            g.savedColor = formerSide;
        }
    });
}

void CopyColors(i16 fromLayer, i16 toLayer, u16 fromKind, u16 toKind) {
    for (i32 l = fromLayer; l <= toLayer; ++l) {
        ForGroups(static_cast<i16>(l), [=](GroupRecord& g) {
            SetGroupColorByKind(g, static_cast<i16>(toKind), GetGroupColorByKind(g, static_cast<i16>(fromKind)));
        });
    }
    gMustRedrawWindow |= kModelViews;
}

void AdjustBGindexColor(i16 layer, RGBColor colour, u32 index, u8 reverse) {
    const u32 from = reverse ? Color2Index(colour) : index;
    const u32 to = reverse ? index : Color2Index(colour);
    if (from == to) return;
    SaveSelection(layer);
    const i16 savedKind = gControlPanelColorKind;
    for (i16 kind = kTargetBackboneAndSide; kind <= kTargetSurface; ++kind) {
        ForGroups(layer, [=](GroupRecord& g) {
            if (GetGroupColorByKind(g, kind) == from) g.flags |= kGroupSelected;
            else g.flags &= ~static_cast<u32>(kGroupSelected);
        });
        gControlPanelColorKind = kind;
        ColorSelected(layer, to);
    }
    gControlPanelColorKind = savedKind;
    RestoreSelection(layer);
    gMustRedrawWindow |= kRedrawGraphic;
}

void AdjustLabelindexColor(i16 layer, RGBColor colour, u32 index) {
    const u32 to = Color2Index(colour);
    if (to == index) return;
    SaveSelection(layer);
    ForGroups(layer, [=](GroupRecord& g) {
        if (g.labelColor == index) g.labelColor = to;
    });
    RestoreSelection(layer);
    gMustRedrawWindow |= kRedrawGraphic;
}

void BlueGreenGradient(f32 x, f32* a, f32* b) {
    if (x <= 0.25f) {
        *a = 4.0f * x;
        *b = 1.0f;
    } else {
        *a = 1.0f;
        *b = 1.0f - 4.0f * (x - 0.25f);
    }
}

void GreenRedGradient(f32 x, f32* a, f32* b) { BlueGreenGradient(x, a, b); }

void RedrawWindows() { gMustRedrawWindow |= kModelViews; }

RGBColor ValueRampColor(f64 v) {
    if (std::isnan(v)) return RGBColor{65535, 0, 0};
    if (v < 0.0) v = 0.0;
    if (v > 1.0) v = 1.0;
    f32 a, b;
    auto chan = [](f32 x) { return static_cast<u16>(static_cast<f64>(x) * 65535.0); };
    if (v < 0.5) {
        BlueGreenGradient(static_cast<f32>(v), &a, &b);
        return RGBColor{0, chan(a), chan(b)};
    }
    GreenRedGradient(static_cast<f32>(v - 0.5), &a, &b);
    return RGBColor{chan(a), chan(b), 0};
}

u32 ValueRampIndex(f64 v) { return Color2Index(ValueRampColor(v)); }

} // namespace ormex
