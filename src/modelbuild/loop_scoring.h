// What the loop builders of the modelling engines take from the layers above them: the pair
// potential of the layer, the loop's force-field energy (scored on a scratch copy of the
// layer), the Ramachandran counts of the loop residues, the secondary structure assigned
// again and the rotamer placement of their side chains; and the force-field energy of a
// residue that the exhaustive side-chain search and the annealing rank rotamers by. The
// frame installs them at start-up; the model builder's benchmarks install them too.
#pragma once

namespace ormex {

// Installs them (modelling/loop_geometry.h, InstallLoopScoring; modelling/sidechain_opt.h,
// InstallSidechainEnergy).
void InstallLoopScoringFunctions();

} // namespace ormex
