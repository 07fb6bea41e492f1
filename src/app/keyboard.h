// The keyboard commands of the front window.
#pragma once
#include "platform/platform.h"

namespace ormex {

// A key typed without the command key in a window of the program (ch the character code,
// the flags non-zero when the modifier is held, keypad when the key is on the numeric
// keypad). Text windows take their own keys; the other windows take the general keys when
// the graphic and tool windows exist.
void DoKeyDown(WindowRef window, i8 ch, u8 shift, u8 control, u8 option, u8 keypad = 0);
// Scrolls the alignment window (when open) so that the group's column is in the middle;
// asks for no redraw.
void ShowAAinAlign(i16 layer, u16 group);
// The layer the blink cycle (Control+Tab) showed last.
extern i16 lastBlinkingLayer;

} // namespace ormex
