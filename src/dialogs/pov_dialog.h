// Dialog 201: the name, size, antialiasing and stereo of a ray-tracer render.
#pragma once
#include "platform/types.h"

namespace ormex {

constexpr i16 kPovRenderDialog = 201;
// Items of dialog 201.
enum : i16 {
    kPovRenderItem = 1, // render: write the scene and run the ray tracer
    kPovCancelItem = 2,
    kPovSaveItem = 4, // only write the scene
    kPovNameItem = 5,
    kPovWidthItem = 6,
    kPovHeightItem = 7,
    kPovAntialiasItem = 8,
    kPovStereoItem = 9,
};

// The scene file's name in the usrstuff folder (".pov" added by the dialog).
extern char gPovSgiFilename[1024];

// Runs dialog 201 from gPovSgiFilename and the render settings: the item that ended it
// (1 render, 4 save only, 2 cancel; 2 also when the dialog cannot be made). On 1 and 4 the
// width, height, antialiasing and stereo are stored, the name gets the extension ".pov"
// (a three-character extension replaced, else appended; a folder part is dropped, so the
// scene stays in usrstuff) and gPathAndFilename holds its path in the usrstuff folder.
i16 DoSGIPovDlg();

} // namespace ormex
