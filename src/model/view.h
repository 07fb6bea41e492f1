// The view as the model's transformations, files and centring see it: the view's rigid
// motion, the saved view in use, the camera distance, the view direction of the Views menu
// and the target of the last centring. The 3D view (render/) draws with these.
#pragma once
#include "model/geometry.h"
#include "platform/types.h"

namespace ormex {

extern Matrix53 gViewMatrix;     // the view's rigid motion
extern Matrix53 *gCurViewMatrix; // the view matrix in use (always &gViewMatrix)
extern Matrix53 gPrevViewMatrix; // copy kept for the undo of a view change
extern i16 curView;              // saved view in use
extern f64 CameraPosZ;           // camera distance at zoom 1
extern i16 CurViewDir;           // direction of "Rotate View to see From" (0 front)
// The first layer read took its view (matrix, scale, camera, angle) from the file's first
// view record, saved from a shown view (a camera distance above 0): the graphic window made
// for it shows that view instead of fitting one.
extern bool gViewFromFile;

// Layer, group and atom of the last centring.
extern i16 curCenterLayer;
extern u16 curCenterGroup;
extern u16 curCenterAtom;

// Back to the start state: identity view, no saved view, camera distance 0, no centring.
void ResetViewState();

} // namespace ormex
