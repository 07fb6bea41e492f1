// The interactive modelling tools of the tool palette and the Build menu, which take their
// residue through the atom-pick protocol: the mutation tool (pick code 7), the bond-rotation
// tool (pick code 8), the water (13) and residue (14) additions. Their engines are in
// modelling/ (placement, torsion_tool, residue_build).
#pragma once
#include "platform/types.h"

namespace ormex {

// With a mutation in progress: acceptPending 0 cancels it; otherwise the question "accept or
// cancel" settles it. With none: enters pick mode, and after the pick mutates the residue to
// the amino acid (or DNA base) the user chooses from the pop-up at the mouse, placing the
// given rotamer (-1: the best one). The mutation then stays in progress.
void DoMutate(u8 acceptPending, i16 rotamer);
// The amino-acid pop-up "Mutate To": stores the choice in gMutation.targetLetter (dismissed:
// unchanged).
void AskDesiredAA();
// The second half of an amino-acid mutation for callers that filled gMutation themselves:
// placement, redraw bits, layer flags, disulfides, end of pick mode.
void FinishAskDesiredAA();
// The residue (layer, group) becomes the mutation tool's residue and gets its best rotamer,
// keeping its kind, as a mutation in progress (the rotamer key steps through the others,
// accept and cancel settle it). Nothing for glycine, a residue the placement cannot rebuild,
// the residue of a bond rotation in progress, or while a mutation is in progress. 1 when the
// mutation started.
u8 MutateToBestRotamer(i16 layer, u16 group);
// With a bond rotation in progress: the question "accept or cancel" settles it. With none:
// enters pick mode; a residue picked starts the rotation of its chi angles, phi and psi; a
// hetero group takes a second pick for its bond (the same atom twice: its first rotatable
// bond).
void DoRotateBond();
// A mutation or bond rotation in progress is settled by its question ("accept or cancel";
// no answer cancels it), as commands that place side chains or move atoms themselves do
// first.
void SettlePendingToolChanges();
// Add Residue...: called with no pick pending, enters pick mode (code 14); after a pick on
// the N or C of a chain end, asks the amino acid from the pop-up at the mouse and adds it
// there with its best rotamer (one undo step). A pick elsewhere beeps and keeps waiting; a
// dismissed pop-up adds nothing. Always 0.
u32 DoAddAA();
// Add H2O: called with no pick pending, enters pick mode (code 13); after a pick, appends a
// water at the best place 2.6 A from the atom (one undo step). 1 when the group tables
// cannot grow (the tool keeps waiting), else 0.
u32 DoAddWater();

} // namespace ormex
