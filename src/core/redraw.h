// Deferred redraws: operations OR bits into gMustRedrawWindow and only DoIdle draws.
#pragma once
#include "platform/types.h"

namespace ormex {

// Bits of gMustRedrawWindow (served by DoIdle in a fixed order, see idle.h).
constexpr u32 kRedrawGraphic = 0x1;
constexpr u32 kRedrawControlList = 0x2;
constexpr u32 kRedrawAlignment = 0x4;
constexpr u32 kRedrawRamachandran = 0x8;
constexpr u32 kRedrawTextWindow = 0x10; // the text window in gMustRedrawWhichText
constexpr u32 kRedrawLayersInfo = 0x20;
constexpr u32 kRedrawMapInfo = 0x40;
constexpr u32 kRedrawControlHeader = 0x80;
constexpr u32 kRedrawMutationScore = 0x100;
constexpr u32 kRedrawTorsionScore = 0x200;
constexpr u32 kRedrawToolPalette = 0x400;
constexpr u32 kRedrawCommunication = 0x800;
constexpr u32 kRedrawCavities = 0x1000;
constexpr u32 kRedrawMenus = 0x2000;
// After a change of selection: control list, alignment, Ramachandran plot, layers window.
constexpr u32 kRedrawSelectionViews = 0x2E;

// The pending redraw bits. Any code ORs bits in; only DoIdle empties the word.
extern u32 gMustRedrawWindow;
// Non-zero while a long operation, a mouse motion or a redraw runs: no deferred redraw then.
// Bit 4 (0x10) is held by the graphic window's zoom box.
extern u32 gBusy;
// The layer the control panel shows and the group to bring into view (65535: none).
extern i16 gRedrawControlWhichLayer;
extern u16 gRedrawControlWhichGroup;
// The one text-window slot that kRedrawTextWindow redraws.
extern u16 gMustRedrawWhichText;

// Draws at once what the bits ask for, with the idle pass's own routines in its order, for a
// loop that holds the program while the button is down (a drag, the torsion arrows), where
// the idle pass does not run. The bits are also left asked for, so that the idle pass draws
// the windows once more when the loop is over. The frame installs the drawing; without it
// (the engines' own tests) only the bits are set.
void RedrawNow(u32 bits);
void InstallRedrawNow(void (*draw)(u32 bits));

} // namespace ormex
