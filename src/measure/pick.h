// The atom-pick protocol as the application frame uses it: the pending pick, the click
// that delivers an atom, the hover description and the tool window's message strip.
#pragma once
#include "core/frame_state.h"
#include "platform/types.h"

namespace ormex {

// 999 when no pick is pending, else the index of the next pick.
extern u16 gWait4AtomSelection;
// The pick command in progress, 999 when none.
extern u16 gWait4AtomSelectionFunc;
// The prompt and answer of the tool window's message strip, gCommunicationString and
// gAnswerString, are in core/frame_state.h.

// Hands the atom under the window point (h, v) to the pending pick command.
void DoSelectAtom(u32 modifiers, u16 h, u16 v, u32 shift);
// The description of the atom drawn near the window point (h, v) into `out` (64 bytes);
// false when no atom is there.
bool DescribeAtomAt(i32 h, i32 v, char* out);
// Draws the message strip of the tool window now.
void DisplayCommunication();
// Leaves the pick protocol.
void KillSelectionMode();

} // namespace ormex
