// Shared between the frame, the primitives and the camera code of the 3D view.
#pragma once
#include "platform/types.h"

namespace ormex {

// Set while GL_resize draws a pass into a current OpenGL context: only then do the frame
// and the primitives issue OpenGL calls.
extern bool gGLPassActive;
extern bool gStereoFallbackShown;
// A frame drawn by DrawViewUnlessPressWaits (view_window.h) stops once a press of a mouse
// button waits to be dispatched: FrameStopsForPress asks the platform (PressWaiting) until
// one is found and from then on answers true for the rest of the frame; FrameStoppedForPress
// only tells whether one was found. Every other frame (a drag's step, an update, a picture
// read back) never stops. The walk asks between layers and every kGroupsBetweenPressLooks
// groups, the frame once more before it is shown.
constexpr u32 kGroupsBetweenPressLooks = 32;
bool FrameStopsForPress();
bool FrameStoppedForPress();
// Stereo is on and both eyes are drawn (no motion, or live stereo pairs).
bool StereoPassesActive();
void CameraModelview(f64 out[16]);
void SetCameraModelview(const f64 m[16]);

// The walk's back end is OpenGL and a pass is being drawn into a current context: only
// then are OpenGL calls issued.
bool DrawGL();
// Anaglyph (red/blue) stereo is on.
bool Anaglyph();
// The colour of the eye being drawn in anaglyph stereo (r, g, b from 0 to 1).
const f32 *AnaglyphEyeColor();

} // namespace ormex
