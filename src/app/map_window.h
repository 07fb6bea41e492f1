// The map information window ("Map Infos"): the loaded density and potential maps, two rows
// per map (one per contour level).
#pragma once
#include "platform/types.h"

namespace ormex {

// Draws the window when it is open (its height follows the number of maps).
void DrawXtalWind();
// A click at content position (h, v): 0 when handled, -1 when it hit nothing.
i32 DoXtalWindClick(i16 h, i16 v);
// Resizes the open window to the number of maps, at its saved place, and draws it.
void ResizeXtalWindow();
// Creates the map window, or brings it to the front.
void CreateXtalWindow();

// Reads a map file of a recent-file kind ('d' DN6 / BRIX, '4' CCP4 / MRC, 'M' X-PLOR) into
// the next free slot: on success the slot is counted, the map window follows and the graphic
// and map windows are redrawn; on failure curEmap goes back to 0. 0 success, 1 failure (also
// when six maps are loaded, after a message).
u32 LoadMapOfKind(char kind, const char *path);

// The map items of the File, Discard, Window and Prefs menus.
void RegisterMapMenuCommands();

} // namespace ormex
