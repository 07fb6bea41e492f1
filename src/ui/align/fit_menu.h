// The Fit menu's alignment and superposition items.
#pragma once
#include "platform/types.h"

namespace ormex {

// Carries out a Fit-menu item (the modifiers are those of the choosing event).
void DoFitMenu(u16 item);
// The fraction of residues Explore Fragment Alternate Fits asks to pair, from the percentage
// typed: p / 100 taken into 0.05 .. 0.99.
f32 FragmentFitFraction(const char *text);
// Registers the Fit-menu items this subsystem serves with the frame's command table.
void RegisterFitMenuCommands();

} // namespace ormex
