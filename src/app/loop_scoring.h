// The scores of an applied loop that the model builders take from the layers above them:
// the pair potential of the layer and the Ramachandran counts of the loop residues.
#pragma once

namespace ormex {

// Installs them (modelling/loop_geometry.h, InstallLoopScoring) at start-up.
void InstallLoopScoringFunctions();

} // namespace ormex
