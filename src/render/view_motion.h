// The 3D view as the application frame drives it: one frame drawn at once, the view fitted,
// and the mouse motion routines (phase 1 begins a drag, 0 a step, 2 ends it) that turn,
// shift and zoom the view, the movable layers or the selection, or move the slab.
#pragma once
#include "model/geometry.h"
#include "platform/platform.h"
#include "platform/types.h"

namespace ormex {

// Draws one complete frame of the 3D view into the graphic window (nothing while gBusy).
void GLRender();
// Zoom-to-fit of the shown atoms in the current view.
void AdjustView();
// The mouse handler ignores any result, so the routines return none. Without a movable
// layer each does nothing, the end call included.
void RotateObject(i32 phase, i32 dx, i32 dy, u32 control, u32 option, u32 command);
void TranslateObject(i32 phase, i32 dx, i32 dy, u32 control, u32 option, u32 command);
void ZoomObject(i32 phase, i32 dx, i32 dy);
void MoveSlab(i32 phase, i32 dx, i32 dy);
// Begin-of-motion set-up and end-of-motion restore of the live-drawing state.
void EraseSelectedObjects();
void RestoreParameters();
// Shows the part `source` of the 3D image in the graphic window.
void LiveRefresh(Rect source);
// Turns the current view matrix about the vertical (Y) axis by degrees (rock and roll).
void RotateCurrentViewY(f64 degrees);
// Rebuilds the screen colour indices from the RGB settings.
void InitIndexedColors();
// What a rotation or translation moves, chosen at its begin call.
enum class MotionTarget : u8 { View, Layers, Selection };
extern MotionTarget gMotionTarget;
extern Matrix53 gRotateCoordMatrix; // the motion accumulated since the begin call
extern u8 alterFwdMatrix;           // the current motion moves the movable layers
extern f64 totalZoomAmount;
extern f64 xAmount, yAmount, zAmount;
extern f64 lastXz, lastYz, lastZz;
extern Rect sourceRct;

} // namespace ormex
