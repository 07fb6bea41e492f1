// The structure-editing commands of the menus: the Build menu's backbone, bond, terminal
// oxygen, hydrogen and residue-removal items, and the Edit menu's layer and hetero-group
// renaming. Residue building and the loop and threading items are registered by their own
// subsystems.
#pragma once

namespace ormex {

void RegisterEditingMenuCommands();

} // namespace ormex
