// Donors and acceptors, the H-bond list of a layer (H-bonds and clash records in one
// array of HBondRecord) and H-bond detection, whole-layer or group by group.
#pragma once
#include "model/records.h"
#include "platform/types.h"

namespace ormex {

class GroupGrid;

// Named colours of the records of the H-bond list.
constexpr int kNamedStrongHbond = 12;
constexpr int kNamedWeakHbond = 13;
constexpr int kNamedClash = 14;

// ORs the donor (0x1) and acceptor (0x2) bits of an atom of the given element letter and
// type letter into *atomFlags; never clears.
void UpdateDonorAcceptor(u16 *atomFlags, u8 elementLetter, u8 typeLetter);

// Rebuilds the layer's whole list: with hydrogens when the layer has a hydrogen table,
// from heavy atoms otherwise. Returns the number of H-bonds stored (0 when cancelled or
// out of memory).
u32 DetectHbond(i16 layer);

// Heavy-atom H-bonds between group g and the groups from..to-1 (g itself excepted).
// With append null, only counts into *found; else appends records at the end of the
// layer's list (and moves *append to the next free record). Returns 0, or 1 when the list
// could not grow (the list is then released).
u32 DetectHbndsForOneGroup(i16 layer, u16 g, u16 from, u16 to, HBondRecord **append, u16 *stored,
                           u16 *found);
// The same, visiting only the candidate groups of a spatial index of the layer (null:
// every group). The records are the same, in the same order.
u32 DetectHbndsForOneGroupIndexed(i16 layer, u16 g, u16 from, u16 to, HBondRecord **append,
                                  u16 *stored, u16 *found, const GroupGrid *grid);
// Whole-layer detection without the spatial index (the plain search, for comparisons).
u32 DetectHbondPlain(i16 layer);

// Replaces the records of group g by freshly detected ones (and its clash records when
// alsoClashes is set); adds to both counters.
void Look4Hbnds(i16 layer, u16 g, u8 alsoClashes, u16 *nHbonds, u16 *nClashes);
// Deletes every record naming group g as donor or acceptor group, then trims the list.
void RemoveHbondsFromGroup(i16 layer, u16 g);
// Deletes the hydrogens of group g from the hydrogen table; the records of the H-bond
// list that name a deleted hydrogen are deleted too and the others are renumbered.
void RemoveHFromGroup(i16 layer, u16 g);
// Records of group g by atom class: ('b','b'), ('s','s'), ('b','s'), ('s','b'), anything
// else counts the records with a partner that is not an amino acid.
u32 GetHbondCountOfGroup(i16 layer, u16 g, u8 klass, u8 partnerClass);
// A record is shown exactly when its donor group or acceptor group is selected.
void ShowOnlySomeHbonds(i16 layer);
// Hides every group, then shows both groups of every shown record.
void ShowOnlyGroupsHbondedToSelection(i16 layer);

// ---- storage rules of the list, shared with the clash searches and hand edits
// Makes room for one more record. 0 ok; 1 no memory (the list is released, count 0, with
// the note "Not enough memory to allocate the H-bond table"); 2 the list is full (65535
// records; the list is kept and a note says so).
int HbondListMakeRoom(i16 layer);
// Resizes the block to the count rounded up to the next multiple of 8 (freed when empty).
void HbondListTrim(i16 layer);
// Frees the list (count 0).
void HbondListFree(i16 layer);
// The colour index of a named colour (12 strong, 13 weak, 14 clash).
u32 HbondNamedColor(int named);

} // namespace ormex
