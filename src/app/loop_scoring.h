// What the loop builders take from the frame: the pair potential of the layer, the
// Ramachandran counts of the loop residues, the secondary structure assigned again and the
// rotamer placement of their side chains.
#pragma once

namespace ormex {

// Installs them (modelling/loop_geometry.h, InstallLoopScoring) at start-up.
void InstallLoopScoringFunctions();

} // namespace ormex
