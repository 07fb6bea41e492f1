// Load finishing: hydrogens attached to their heavy atoms, incomplete side chains rebuilt
// from the rotamer library, consecutive groups linked, the stored rotation applied.
#pragma once
#include "platform/types.h"

namespace ormex {

class GroupGrid;

// Gives every hydrogen of the table its parent atom (the nearest atom of its group above
// 0.1 A and below the connection threshold); trims the table.
void AttachHydrogens(i16 layer);
// Rebuilds the side chains of the groups flagged 0x2000 with the best-scoring rotamer.
void RebuildSideChains(i16 layer);
// Completes the side chain of every selenomethionine recognised as a linked amino acid
// that lacks some of CB, CG, SE, CE: the missing atoms are added and placed from the
// methionine rotamers as in RebuildSideChains (observed atoms stay). Runs after
// ConnectTreatedAsHETATM.
void CompleteSelenomethionines(i16 layer);
// Sets the bonded-to-previous and bonded-to-next flags of consecutive groups.
void LinkBackbone(i16 layer);
// Moves the layer by the rotation of the tag records when there is one; true when it moved.
bool ApplyStoredRotation(i16 layer);
// Score of the side chain of group g as placed now: 2 x clash score - H-bonds, against all
// groups of the layer (grid: spatial index of the layer, or null).
i32 SideChainScore(i16 layer, u16 g, const GroupGrid *grid);

} // namespace ormex
