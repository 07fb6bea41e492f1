// The side-chain commands of the menus (Tools > Fix Selected Sidechains, Edit > Fix Atoms
// Nomenclature) and the annealing schedule dialog (159).
#pragma once
#include "platform/types.h"

namespace ormex {

// Registers the menu commands and installs the annealing dialog; called by main at start-up.
void RegisterSidechainMenuCommands();
// Dialog 159: the annealing schedule gAnneal. 0 OK, 1 Cancel.
i16 DoAnnealDlog();

} // namespace ormex
