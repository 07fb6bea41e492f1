// The rebuild of every colour index from the colour settings, and the colour model's part
// of the reset of all globals.
#include "render/colour.h"

#include "core/reset.h"
#include "model/records.h"
#include "render/graphic_window.h"
#include "render/scene.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

namespace {
// Converts the RGB colour settings into the colour indices that the schemes and the element table
// use. On a reset of all globals, ResetColourModel loads the default colours, points both colour
// targets at backbone and side chain, and calls InitIndexedColors last, because that converts the
// RGB values just loaded. InitIndexedColors can also run alone when a setting has changed; it
// overwrites each index it covers.
void ResetColourModel() {
    InitDefaultColors();
    gControlPanelColorKind = kTargetBackboneAndSide;
    gUndoColorTargetKind = kTargetBackboneAndSide;
    InitIndexedColors();
}
GlobalResetRegistrar gColourReset(&ResetColourModel, 20);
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
    SetGLStereoColors();

    for (int i = 0; i < kNamedColorCount; ++i)
        gIndexColor[i] = Color2Index(gRGBColor[i]);

    // The named indices must be filled before this loop, because the elements copy theirs from
    // gIndexColor. The slot number serves as the atomic number: 7 takes the nitrogen colour, while
    // 17, like slot 0, falls to the colour for other elements.
    for (int e = 0; e < kNbElements; ++e) {
        int named;
        switch (e) {
        case 1:
            named = kColorHydrogen;
            break;
        case 6:
            named = kColorCarbon;
            break;
        case 7:
            named = kColorNitrogen;
            break;
        case 8:
            named = kColorOxygen;
            break;
        case 15:
            named = kColorPhosphorus;
            break;
        case 16:
            named = kColorSulphur;
            break;
        default:
            named = kColorOtherElement;
            break;
        }
        periodicTable[e].color = gIndexColor[named];
    }

    if (RenderWithGL) GL_init();
}

} // namespace ormex
