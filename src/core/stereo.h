// The stereo kinds and whether the graphic window shows hardware stereo now: one rule for
// every place that acts on it (alerts and dialogs that blank the view or move into its upper
// half, the colour pickers placed at the screen's top left, the way out of the full-screen
// layout at a change of kind and at quit).
//
// Kinds (gStereoTypePrefs, the one chosen in the stereo dialog; gStereoType, the one in use):
// 0 side by side and 3 anaglyph, drawn in the window as it is; 1 above and below, 2 and 4
// quad-buffered (left and right back buffers): the hardware (shutter-glasses) kinds, shown
// full screen.
#pragma once
#include "platform/types.h"

namespace ormex {

bool HardwareStereoKind(i16 kind);
bool QuadBufferedStereoKind(i16 kind);

// Whether the graphic window's GL context has quad-buffered stereo: -1 not known yet (asked
// at the next frame), 0 none, 1 there. Without them a quad-buffered kind is drawn side by
// side.
extern i8 gQuadBuffersAvailable;

// Stereo is on in a hardware kind the display shows as such: kind 1, or a quad-buffered kind
// whose context has stereo buffers (a quad-buffered kind drawn side by side is not).
bool InHardwareStereo();
// Where a colour picker opens: 50 pixels from the screen's left and 40 from its top in
// hardware stereo (the view fills the screen below the menu bar), else where the platform
// puts it ({-1, -1}).
Point ColorPickerPlace();

} // namespace ormex
