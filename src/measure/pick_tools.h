// The pick tools of the measuring subsystem. Each is both its entry and its pick handler:
// called while no pick is pending it enters the atom-pick protocol with its tool code (0
// distance, 1 angle, 2 torsions of a residue or dihedral of four atoms, 3 atom information,
// 4 groups within a radius, 5 centre on an atom, 6 three-point fit, 11 add an H-bond, 12
// remove an H-bond) and writes its prompt; called by the protocol after a pick it acts on
// the picks according to the step.
#pragma once
#include "platform/types.h"

namespace ormex {

// What the tools share: the strip's prompt, the entry into pick mode with the tool's code
// and first prompt (InitSelectionMode first), and the wait for the pick of a later step with
// its prompt (redraw bit 0x800); both return 0, what a tool returns when it waits.
void SetPickPrompt(const char *text);
u16 EnterPickTool(u16 code, const char *prompt);
u16 NextPick(u16 step, const char *prompt);

u16 Distance();
u16 Angle();
u16 Torsion();        // phi, psi and omega of a residue
u16 ComputeTorsion(); // the dihedral of four atoms
u16 Provenance();
// Shows or selects the groups within gViewSphereRadius of the picked atom, as the radius
// dialog says; 0 when a group was marked, else 1.
i32 DisplayRadius();
// Centres the view on the picked atom (undo code 7) and selects its group alone in its
// layer; 0.
u16 CenterOnAtom();
u16 FitLayer();
// Adds (DoAddHBond: 1 when the list cannot grow) or removes an H-bond between two picked
// atoms of one layer.
i32 DoAddHBond();
u32 DoRemoveHBond();
// The bond and backbone editing tools (measure/bond_tools.cpp): an explicit bond from an
// atom of a hetero group to another atom of its layer added (code 9) or removed (code 10),
// the peptide link of a residue broken at a picked N or C (code 20), and the links of a
// picked residue with its neighbours in the chain made (code 22; returns 1 after a pick).
u32 DoAddBond();
u32 DoRemoveBond();
u32 DoBreakBackbone();
u32 DoLigatePick();

} // namespace ormex
