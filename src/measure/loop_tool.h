// The loop tool of the Build menu ("Build Loop...", "Scan Loop Database..."): pick code 21.
#pragma once
#include "platform/types.h"

namespace ormex {

// Entered from the menu (no pick pending): adds the terminal groups of the current layer and
// waits for the two anchor picks; called again after each pick. After the second pick runs
// the database search (useDatabase 1) or the systematic build between the anchors and opens
// the list of loops found in a text window. 1 while waiting or refused, 0 after a search.
u8 DoBuildLoop(u8 useDatabase);
// Closes the constraint files of an earlier build and, with open set, opens
// "constraints.txt" and "angles.txt" of the user folder for the next systematic build
// (Build Loop... with Shift); either may be missing.
void OpenLoopConstraintFiles(bool open);
// The pick handler of code 21: the next step of the running variant.
void DoLoopToolPick();
// The menu items are refused while a mutation or a bond rotation is in progress (message).
bool LoopToolRefused();

} // namespace ormex
