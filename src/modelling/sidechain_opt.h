// Side-chain optimisation: rotamers chosen for many residues at once. The quick fix gives
// each residue in turn its best rotamer (placement score, then packing against its
// neighbours and the rotamer's probability), in passes until no choice changes; the exhaustive
// search tries every combination of the pruned rotamers of at most 10 selected residues; simulated
// annealing runs a Metropolis search over up to 500 selected residues. All three make their
// placements final (nothing of them can be cancelled), show the progress window on long runs and
// stop cleanly on Esc with every residue in a placed rotamer.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace ormex {

class GroupGrid; // model/hbond_grid.h

constexpr u16 kMaxExhaustiveResidues = 10;
constexpr u16 kMaxAnnealedResidues = 500;

// Quick fix of the groups [first, end); with first 0 and end the layer's group count only
// the selected ones. Returns the sum of the kept rotamers' placement scores (9999 for a residue
// whose block is empty); in range mode the sum also goes into gRebuiltLoop.clashScore.
i32 DoFixSelectedSidechains(i16 layer, u16 first, u16 end, u8 showProgress);
// The quick fix of the range [first, end) chosen afresh: each residue it places (one with a
// rotamer block) loses its side chain (every atom from CB on) first, so that every rotamer is
// chosen from the backbone and the groups outside the range alone, whatever side chains the
// range held (a rebuilt loop's, carried along from the previous placement, would stand in the
// way of the first choices). A residue the fix does not reach (a quit signal stops it) gets
// its side chain back. Returns what DoFixSelectedSidechains returns.
i32 FixSidechainsAfresh(i16 layer, u16 first, u16 end);
// Exhaustive search over the selected residues of the layer (at most 10). Its progress window
// counts the combinations tried out of all (the product of the pruned rotamer counts).
void OptimiseSidechains(i16 layer);
// Simulated annealing over the selected residues of the layer (at most 500), with the
// schedule of gAnneal (the installed schedule dialog asks first; cancel does nothing);
// writes "ANNEALlog<k>.txt" and "ANNEAL<k>.pdb" per run into the temp folder. The layer keeps
// the best state of the last run made. Answers the number of runs made (0: no annealing
// ran: nothing selected, too many residues, the dialog cancelled); written, when given,
// receives the names of the files written into the temp folder, in the order written (a
// cancelled run writes its log but no structure file).
i32 MetropolisOptimiseSidechains(i16 layer, std::vector<std::string> *written = nullptr);

// The contact score of a whole layer: over its groups, 2 x the weighted bad contacts of each
// with every group of the layer minus its H-bonds with them (each group's placement score,
// SideChainScore), summed; 0 for a layer without groups. The annealing's objective is this
// score divided by the group count. grid: a spatial grid of the layer to find the contacts
// in (null: every group is visited); terms, when given, gets each group's share.
i64 EvaluateSystemEnergy(i16 layer, const GroupGrid *grid = nullptr,
                         std::vector<i32> *terms = nullptr);

// The energy (kJ/mol) of one residue the exhaustive search minimises and the annealing keeps
// its best state by. The force field installs its own (from a layer that reaches it); the
// default is the residue's contact score.
using SidechainEnergyFn = f32 (*)(i16 layer, u16 group);
void InstallSidechainEnergy(SidechainEnergyFn fn);
// The schedule dialog the annealing asks first (0 OK, 1 cancel); the frame installs the
// real one, the default accepts gAnneal as it is.
using AnnealDialogFn = i16 (*)();
void InstallAnnealDialog(AnnealDialogFn fn);

// The annealing's random numbers: L'Ecuyer's combined generator (state words reset to
// 12415 and 22217 at the start of every annealing).
void ResetAnnealRandom();
f64 AnnealRandom();

} // namespace ormex
