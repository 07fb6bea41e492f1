// The bond-rotation tool's engine: taking a residue (its chi angles, phi and psi) or a
// hetero group's rotatable bond, and accepting or cancelling what was turned since. The
// turning itself is the real-time torsion of the 3D view, through the primitives of
// modelling/bond_rotation.h. The state is gTorsion (modelling/tools_state.h).
#pragma once
#include "platform/types.h"

namespace ormex {

// phi and psi (degrees) of the residue when the tool took it.
extern f64 SAVEphi;
extern f64 SAVEpsi;

// Chi angles of a residue kind: C, S, T, V 1; D, F, H, I, L, N, W, Y 2; E, M, Q 3; K 4;
// R 5; every other kind 0.
u16 ChiCount(u8 kind);
// The four slots of chi n (1 to 5) of a residue of that kind.
void ChiSlots(u8 kind, u16 n, u16 out[4]);

// Takes an amino acid (or any non-hetero group) for rotation: torsion count from the chi
// table, its H-bonds dropped, phi and psi and every slot saved. Starts the rotation.
void BeginResidueTorsion(i16 layer, u16 group);
// Takes the bond atomA -> atomB of a hetero group (atomA == atomB: its first rotatable
// bond). 0 started; 1 refused (no bonds, no rotatable bond, or no memory, with a note).
u16 BeginHeteroTorsion(i16 layer, u16 group, u16 atomA, u16 atomB);

// Fills the saved coordinates and the moving-atom mask for the bond A-B of a hetero group:
// every atom reached from B through the group's bonds without passing A. 0 done, 1 refused.
u16 Look4Atoms2Move(i16 layer, u16 group, u16 atomA, u16 atomB);
// Non-hydrogen atoms reached from B through the group's bonds without using the bond A-B.
i32 SelectDownstreamAtoms(i16 layer, u16 group, u16 atomA, u16 atomB);
// Lists the rotatable bonds of a hetero group (no ring bonds, no bonds to terminal atoms)
// into gTorsion and returns their count.
u16 DoIdentifyRotatableBond(i16 layer, u16 group);
// The i-th rotatable bond of the list (atom A and atom B); false when there is none.
bool RotatableBond(u16 i, u16 *atomA, u16 *atomB);

// The keys of a hetero-group rotation that has a rotatable-bond list: Tab swaps the ends of
// the current bond, Up and Down (step +1 / -1) move to the next or previous bond; the
// rotation is re-armed on the new bond with its answer text. False when there is no list.
bool SwapHeteroBond();
bool StepHeteroBond(i32 step);
// Left / Right: turns the hetero group's moving atoms by -1 / +1 degree about the bond.
bool TurnHeteroBond(i32 degrees);

// Makes the rotation final: the moved atoms' B-factors unknown, the naming convention
// checked (done for every accepted amino-acid rotation).
void AcceptTorsion();
// AcceptTorsion with one undo step: the layer kept with what the rotation moved as it was
// when the rotation started (bit-identical coordinates; the B-factors accept marks unknown
// come back too).
void AcceptTorsionWithUndo();
// Puts back what the rotation changed: phi and psi, then the side chain on the backbone
// (bit-identical while the backbone has not moved), or the hetero group's saved atoms.
void CancelTorsion();

} // namespace ormex
