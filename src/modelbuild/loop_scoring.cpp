// The loop builders' scores from the pair potential, the force field (on a prepared scratch
// copy of the layer) and the Ramachandran zones, and what follows a rebuilt loop: the
// secondary structure assigned again and its side chains placed.
#include "modelbuild/loop_scoring.h"

#include "align/rama_zones.h"
#include "align/secondary_structure.h"
#include "energy/energy.h"
#include "energy/loop_energy.h"
#include "energy/pairpot.h"
#include "model/records.h"
#include "modelling/loop_geometry.h"
#include "modelling/sidechain_opt.h"

namespace ormex {

namespace {

f32 PairEnergyOfLayer(i16 layer) {
    if (EvaluateEmpiricalEnergy(layer, layer, 0) != 0 || !PDB[layer].energy) return 0.0f;
    return PDB[layer].energy->total[0];
}

void LoopRamaCounts(i16 layer, u16 first, u16 last, const char *letters, u16 out[4]) {
    const RamaLoopCounts c = CountLoopBadAngles(layer, first, last, letters, 1);
    out[0] = c.bad;
    out[1] = c.badAtG;
    out[2] = c.proline;
    out[3] = c.prolineFar;
}

// The force-field energy of one residue that the exhaustive side-chain search minimises and
// the annealing keeps its best state by: the non-bonded terms with Coulomb under the
// neighbour cut-off, the layer prepared first (hydrogens follow the placed side chains).
f32 SidechainForceFieldEnergy(i16 layer, u16 group) {
    return DoComputeGromosEnergy(layer, group, static_cast<u16>(group + 1),
                                 kEnergyNonBonded | kEnergyCoulomb | kEnergyCutoff |
                                     kEnergyPrepare | kEnergyPrepareToo);
}

// The side chains of a rebuilt loop get their best rotamers (the quick fix over the range),
// chosen afresh: a line's rotamers, and so its scores, do not depend on the side chains the
// line placed before it left (the ranking of a list places them all in turn on one copy).
void FixLoopSidechains(i16 layer, u16 first, u16 end) {
    FixSidechainsAfresh(layer, first, end);
}

} // namespace

void InstallLoopScoringFunctions() {
    LoopScoringFunctions f;
    f.pairEnergy = &PairEnergyOfLayer;
    f.forceFieldEnergy = &LoopEnergyOfLayer;
    f.openForceField = &OpenLoopEnergySession;
    f.closeForceField = &CloseLoopEnergySession;
    f.ramaCounts = &LoopRamaCounts;
    f.assignSecondary = &DetectSS;
    f.fixSidechains = &FixLoopSidechains;
    InstallLoopScoring(f);
    InstallSidechainEnergy(&SidechainForceFieldEnergy);
}

} // namespace ormex
