// The ray-tracer export: what the 3D view shows, written as a POV-Ray scene file and the
// include file that holds its objects (atoms, bonds, H-bonds, accessible dots, surfaces,
// ribbons, map contours, labels) in view coordinates, with the current camera, lights and
// colours. The objects come from the drawing walk with the ray-tracer back end
// (RenderType kRenderPOV, render/pov_backend.h).
#pragma once
#include <string>

#include "platform/types.h"

namespace ormex {

// Writes the scene of the current view. path (a buffer of kPathMax bytes) holds the scene
// file's full path; on return it holds the include file's path: the scene path with its
// three-character extension replaced by ".inc", or ".inc" appended (PovIncludePath: the
// include file is in the scene's folder, "scene.pov" gives "scene.inc"). The two files replace
// their targets together, only when both were written whole: when either cannot be written
// (a device such as /dev/null or a folder as the scene) neither is. 0 when both files were
// written; 1 after a message, a failed write ("Cannot create file" naming the file that
// cannot be written; a scene path that is itself the include file's path is refused before
// anything is written).
// The include file's name is one the program makes beside the scene the user named: it is
// written only over a regular file of the running user, never through a link
// (ReplaceMadeFile, platform/atomic_file.h). madeSceneName: the scene's name is the program's
// too (the scenes of a stereo pair), under the same rule.
//
// The camera's "right" vector takes the width/height ratio of PovCameraSize: a picture
// rendered at that size shows the view unstretched.
u32 CreatePOV_Molec(char *path, i32 pictureWidth = 0, i32 pictureHeight = 0,
                    bool madeSceneName = false);

struct PovPictureSize {
    i32 width;
    i32 height;
};
// The size whose ratio the scene's camera takes: the picture's when the scene is written to
// be rendered at a size of its own (both given, as Display > Render with POV does), else
// the 3D view's (File > Save > Pov-Ray Scene, the script's export); the render settings'
// (gPovSgiWidth x gPovSgiHeight) when there is no view.
PovPictureSize PovCameraSize(i32 pictureWidth, i32 pictureHeight);

// The include file's path of a scene path (the rule above).
std::string PovIncludePath(const std::string &scenePath);
// text as the body of a POV-Ray string literal: backslashes and double quotes escaped,
// control characters replaced by blanks.
std::string PovStringText(const std::string &text);

namespace pov_out {
// The exporter's walk of one layer (the objects of the layer into the include file) and
// its molecular surface output; they run only inside CreatePOV_Molec.
void Render_Molec(i16 layer);
void DrawSurface(i16 layer);
} // namespace pov_out

} // namespace ormex
