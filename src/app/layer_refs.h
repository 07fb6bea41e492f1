// What the application frame keeps about layers and that layer teardown repairs: the
// centring target, the Ramachandran plot's points, the loop-list text windows, the Views
// submenu and the map window's size.
// Minimal version until the full implementation lands.
#pragma once
#include "platform/types.h"

namespace ormex {

// Layer, group and atom of the last centring.
extern i16 curCenterLayer;
extern u16 curCenterGroup;
extern u16 curCenterAtom;

// Rebuilds the saved-view items of the Views submenu for a layer (-1: none).
void RebuildViewMenu(i16 layer);
// Resizes the map-information window to the number of maps when it is open.
void ResizeXtalWindow();
// Frees the Ramachandran plot's point buffer (first word of racha) and nulls it.
void FreeRachaPoints();
// Closes every text window of kind 3 or 4 (the loop lists) with CloseTextFile.
void CloseLoopTextWindows();

} // namespace ormex
