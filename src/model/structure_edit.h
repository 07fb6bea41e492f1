// Editing the make-up of a layer in place: removing groups, copying groups to the end of
// another layer, linking residues, explicit bonds, removing non-polar hydrogens and moving
// the atoms of the selected groups by random vectors. Renaming chains and renumbering are in
// modelling/chain_naming.h; the undo of these edits is in model/structure_undo.h.
//
// Every removal keeps the layer's records consistent: later groups move down, explicit
// bonds, the hydrogen table, the H-bond list, the user labels, the chain table and the SS
// vectors follow the move (entries naming a removed group go), the surface is dropped, and
// the subsystems that keep group indices hear of the move through the layer notice
// groupsMoved (model/layers.h).
#pragma once
#include "platform/types.h"

namespace ormex {

// Removes groups first .. first + n - 1 of the layer. With shiftColumns set the alignment
// columns of the later groups and the layer's alignment length drop by n. The groups on
// both sides of the gap become chain ends (flags 0x100 and 0x80 cleared); disulfides are
// detected again and layer flags 0x60000 set.
void DeleteFragment(i16 layer, u16 first, u16 n, u8 shiftColumns);
// Removes the groups whose entry of `gone` (one per group) is non-zero, in one pass, as
// DeleteFragment would one group at a time.
void DeleteMarkedGroups(i16 layer, const u8 *gone, u8 shiftColumns);

// Appends a copy of group `group` of layer src to layer dest: 0 done, 1 the group tables
// cannot grow, 9999 out of memory. The copy keeps atoms and the bonds inside the group; it
// is shown, not selected, coloured by element.
i32 DoPasteHet(i16 dest, i16 src, u16 group);
// Copies every selected group of src, in order, to the end of dest; on the first failure
// shows "Sorry: Can't transfer HETATM" and stops. Returns the number of groups copied.
u16 TransferHETATM(i16 dest, i16 src);

// Links group g to group g + 1 (flags 0x100 and 0x80) unless g is the last group or g + 1
// has another chain, is not an amino acid or is a terminal pseudo-group. When a flag was
// new and rebuildOxygen is set, the carbonyl oxygen of g is rebuilt.
void DoLigate(i16 layer, u16 group, u8 rebuildOxygen);
// Whether DoLigate(layer, group, ...) would set a flag: group + 1 may be linked to group and
// the two are not linked both ways yet.
bool LigateWouldLink(i16 layer, u16 group);

// Adds an explicit bond from atom aA of gA to atom aB of gB, stored in gA's list, unless one
// already joins them (in either list), the two are one atom, or either atom does not exist.
// 0 added or present (or nothing to add), 1 out of memory.
u32 AddBond(i16 layer, u16 gA, u16 aA, u16 gB, u16 aB);
// Whether a bond joins atom aA of gA and atom aB of gB (in either group's list).
bool HasBond(i16 layer, u16 gA, u16 aA, u16 gB, u16 aB);
// Removes the bond joining atom aA of gA and atom aB of gB: the first record of gA's list
// from `start` on naming it, then (unless gA's list became empty) the first reverse record
// of gB's list. Redraws the graphic window.
void DoDestroyBond(i16 layer, u16 gA, i16 aA, u16 gB, i16 aB, u16 start);

// Removes from the hydrogen table every hydrogen whose parent atom's element symbol does
// not begin with N, O or S; the H-bonds of removed hydrogens go, the others follow the
// table. Sets layer flag 0x20000.
void DoRemoveNonPolarH(i16 layer);

// The random generator of Shake: L'Ecuyer's combined multiplicative generator (1988), with
// the states 12415 and 22217 at the start of every Shake. Next() gives a value in
// (-0.5, 0.5).
struct ShakeRandom {
    i32 s1 = 12415;
    i32 s2 = 22217;
    f64 Next();
};
// Moves every atom of the selected groups (slots in order, then the hydrogen-table entries
// of those groups) by exactly `displacement` angstrom in a random direction.
void Shake(i16 layer, f64 displacement);

} // namespace ormex
