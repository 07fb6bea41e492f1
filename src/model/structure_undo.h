// The undo of structure edits (removing groups, bonds, hydrogens, breaking and linking the
// backbone, renaming, renumbering, copying groups in): before the edit the caller keeps a
// copy of the layer's groups, atoms, bonds, hydrogen table, H-bonds, user labels and chain
// table; undo exchanges the layer's records with that copy, and redo exchanges them back.
#pragma once
#include "platform/types.h"

namespace ormex {
struct GroupRecord;
struct AtomRecord;
} // namespace ormex

namespace ormex {

// The undo code of a structure edit.
constexpr u16 kUndoStructureEdit = 40;

// Keeps a copy of the layer for undo and records kUndoStructureEdit; false (nothing
// recorded, the undo before is forgotten) when memory is short.
bool SaveLayerForUndo(i16 layer);
// Undo and redo of kUndoStructureEdit: the layer's records and the kept copy are exchanged;
// the subsystems that keep group indices of the layer hear that the groups stayed (the same
// count before and after) or that every group was replaced.
void SwapLayerWithUndoCopy();
// The layer the kept copy belongs to; -1 when none.
i16 UndoCopyLayer();

// The kept copy's records of group g (its group block and atom records, each replaceable:
// a caller that puts other blocks there frees the ones it takes out). False when no copy is
// kept or it has no group g. The tools that accept a change of one residue keep the layer
// as it is now and put the residue's earlier state into the copy through these.
bool UndoCopyGroupSlots(u16 g, GroupRecord ***group, AtomRecord ***atoms);
// After each exchange of the kept copy, the H-bonds and clashes of this group are found
// again (the copy's H-bond list holds those of the state it was taken in); kNone16: none.
// SaveLayerForUndo resets it to none.
void SetUndoCopyResidue(u16 g);

// A scratch copy of a layer as a new last layer (nbLayer + 1), for work that must add to
// the structure without changing the user's layer (the electrostatics' hydrogens and
// terminal groups): its groups, atoms (without force-field lists), bonds, hydrogen and
// chain tables, secondary-structure vectors, frame, move, box and flags, hidden and without
// a line in the alignment window (its draw rank after every other layer's), marked as a
// scratch copy (kLayerScratch: its teardown leaves a waiting pick tool, its answer, the
// pending redraws and the windows as they are, model/layers.h); none of its H-bonds, labels,
// views, surface or energy block. Answers its index, or -1 when the layer table is full or
// memory is short (nothing added). RemoveScratchLayer takes it away again.
i16 AddScratchCopyOfLayer(i16 layer);
// Destroys the last layer made by AddScratchCopyOfLayer (nbLayer goes back down by one).
void RemoveScratchLayer(i16 scratch);

} // namespace ormex
