// Camera distance and zoom to fit: keeping the perspective camera consistent with the
// window, and zooming so that everything shown fits into it.
#pragma once

namespace ormex {

// Recomputes CameraPosZ (and gViewScale, keeping the eye distance) for the current window
// size and field of view.
void AdjustCamera();
// Zooms so that everything shown fits into the window; the view centre is not moved.
void AdjustView();
// Centres the view on everything shown and fits the zoom (undo code 4).
void CenterVisibleGroups();
// The same centring and zoom alone: no undo step, the slab left as it is; false (and the
// view unchanged) when nothing is shown.
bool FitViewToShownGroups();

} // namespace ormex
