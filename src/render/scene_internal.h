// Shared between the frame, the primitives and the camera code of the 3D view.
#pragma once
#include "platform/types.h"

namespace ormex {

// Set while GL_resize draws a pass into a current OpenGL context: only then do the frame
// and the primitives issue OpenGL calls.
extern bool gGLPassActive;
// Whether the current GL context has quad-buffered stereo (-1 not yet asked).
extern i8 gQuadBuffersAvailable;
extern bool gStereoFallbackShown;
// Stereo is on and both eyes are drawn (no motion, or live stereo pairs).
bool StereoPassesActive();
void CameraModelview(f64 out[16]);
void SetCameraModelview(const f64 m[16]);

} // namespace ormex
