// Polar and aromatic hydrogens of a united-atom force field: residue variants (protonation
// and tautomer), placement of the hydrogens in the groups' hydrogen slots, and the layer's
// hydrogen table that drawing, H-bonds and the PDB writer read.
#pragma once
#include <vector>

#include "model/records.h"

namespace ormex {

// Residue variants ("CYS1", "CYS2", "CYS ", "CYSH", "LYSH", "HISA", "HISB") and each group's
// extra-hydrogen count; may set layer flag 0x40000.
void Gromosize(i16 layer);
// Terminal pseudo-groups HHT, then the topology (when flag 0x40000 is set), then every
// hydrogen of the groups with a topology, then the hydrogen table. 1 (nothing placed) when
// the force field could not be assembled (InitEnergyParams said why), or when Esc or a quit
// signal stopped the placement (a poll a group: each hydrogen is scored against every group;
// PolarHydrogensStopped says so until the next call, and the layer keeps kLayerRecomputeH so
// that its next preparation places them again); else 0.
i32 DoAddPolarH(i16 layer);
bool PolarHydrogensStopped();
// Places the hydrogens of group g (it has a topology) from its present heavy atoms and those
// around it; the number of hydrogen slots it fills.
u16 PlaceGroupHydrogens(i16 layer, u16 g);
// Score of a candidate hydrogen H on parent P: H-bonds to acceptors of other groups count
// for, contacts against.
f64 EvalHposition(i16 layer, u16 ownGroup, const f64 P[3], const f64 H[3], u8 allAtoms);
// The two mirror points at `distance` from a making angleB with a-b and angleC with a-c
// (degrees). 0 both written; 1 none (missing input: both 9e99; degenerate: untouched; no
// real solution: x of both 999.99).
u16 AddAtomWithAngles2(f64 out1[3], f64 out2[3], const f64 a[3], const f64 b[3], const f64 c[3],
                       f64 distance, f64 angleB, f64 angleC);
// Appends group g's hydrogens to the layer's table at *count (never at or past `capacity`
// entries); hydrogens not placed are left out.
void CopyPolarHydrogenIntoHtable(i16 layer, u16 g, u32 *count, u32 capacity);
// The reverse: the table's positions back into the hydrogen slots of the groups.
void CopyHtableIntoGroups(i16 layer);

// The hydrogen-table entries a residue keeps after its amide hydrogen: (parent slot, hydrogen
// slot counted from the group's atom count).
struct SideChainHydrogen {
    u16 parent;
    u16 offset;
};
std::vector<SideChainHydrogen> SideChainHydrogensOf(const GroupRecord &g);
// Whether a group keeps hydrogen-table entries at all (amino acids but proline, 'X' and the
// pseudo-groups).
bool KeepsTableHydrogens(const GroupRecord &g);

} // namespace ormex
