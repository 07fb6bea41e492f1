// The Fit menu's alignment and superposition items.
#pragma once
#include "platform/types.h"

namespace ormex {

// Carries out a Fit-menu item (the modifiers are those of the choosing event).
void DoFitMenu(u16 item);
// Registers the Fit-menu items this subsystem serves with the frame's command table.
void RegisterFitMenuCommands();

} // namespace ormex
