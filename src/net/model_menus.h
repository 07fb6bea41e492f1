// The modelling menu's local items (the ones that work on the loaded layers).
#pragma once

namespace ormex {

// Registers the modelling menu's local items (7-9, 11-13, 15-17 and 19-22: ignored and locked
// residues, the alignment places, homo-multimer mode, template choice, preliminary models,
// the optimisation job) with the frame's command table.
void RegisterModelBuilderMenus();

} // namespace ormex
