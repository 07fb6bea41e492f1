// The control panel's type-ahead search.
#pragma once
#include "platform/types.h"

namespace ormex {

// Finds in the current control-panel layer the first group of chain `chain` whose residue
// number text begins with the `count` typed characters; when found, scrolls the control
// panel (and the alignment window) to it, selects it (deselecting the others unless
// `keepSelection`), brings the control panel forward when the graphic window is in front
// and asks for the redraws. False when no group matches.
bool JumpControlPanelToTyped(const char *typed, u16 count, u8 chain, bool keepSelection);

} // namespace ormex
