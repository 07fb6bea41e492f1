// The graphic window the 3D view draws into: its record, the size of the 3D drawing area,
// the off-screen copy of the last image and the GL context. The frame creates the window
// and gives it its place (app/windows.h); the 3D view draws into it and reads its size.
#pragma once
#include "core/window_record.h"
#include "platform/platform.h"

namespace ormex {

extern WindowRecord GraphicWind; // the 3D view

// Size of the 3D drawing area in pixels.
extern i16 RenderW;
extern i16 RenderH;
// Set while OpenGL draws the graphic window.
extern u8 RenderWithGL;
// Bounds of the off-screen image: (0, 0, RenderH, RenderW).
extern Rect offscreenRect;
// The off-screen copy of the last 3D image (null: none).
extern Canvas *OffScreen;
// The OpenGL context of the graphic window (null: none).
extern GLContextRef ctx;

// Disposes of the off-screen image and GL context and closes the graphic window.
void KillGraphicWindow();
// Back to the start-up state: no window, image or context (only forgotten: the platform's
// back end owns them), a 600 x 400 drawing area.
void ResetGraphicWindow();

} // namespace ormex
