// The side-chain commands of the menus (Tools > Fix Selected Sidechains, Edit > Fix Atoms
// Nomenclature, Edit > Paste of residues) and the annealing schedule dialog (159).
#pragma once
#include "platform/types.h"

namespace ormex {

// Registers the menu commands and installs the annealing dialog; called by main at start-up.
void RegisterSidechainMenuCommands();
// Edit > Paste > Residues, Residues Backbone, Residues Sidechains; Edit > Cut and Clear
// (transfer_menus.cpp); called by RegisterSidechainMenuCommands.
void RegisterResidueTransferMenuCommands();
// Dialog 159: the annealing schedule gAnneal. 0 OK, 1 Cancel.
i16 DoAnnealDlog();

} // namespace ormex
