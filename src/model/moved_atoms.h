// The exact positions of the atoms one undoable step moved, before and after the step, so
// that undo puts every atom back where it was and redo where the step left it. A replay
// that made the step again the other way (a torsion set back, a matrix applied inverted)
// would leave rounding in every moved atom, and a rebuilt atom (the carbonyl oxygen a
// torsion change places afresh) at another place.
//
// A step keeps the positions of the layers it may move when it begins and, when it ends, the
// atoms that moved (their group slots and the entries of the layer's hydrogen table). The
// record names groups by index and follows the groups any road inserts or removes later (the
// layer notices); an atom whose group was removed leaves the record.
#pragma once
#include <functional>

#include "platform/types.h"

namespace ormex {

// Every layer, for KeepPositionsBeforeStep.
constexpr i16 kMovedAtomsEveryLayer = -1;

// Begins the record of the step of the undo code: the positions of the layer's atoms (every
// layer's with kMovedAtomsEveryLayer) as they are now. The record of the step before stays
// until this one ends.
void KeepPositionsBeforeStep(u16 code, i16 layer);
// Ends the step: its record replaces the one before, with the atoms whose position changed
// since KeepPositionsBeforeStep and both their positions. Nothing without a step begun.
void KeepMovedAtoms();
// A step begun that records no undo (it moved nothing): the positions kept are dropped and
// the record before stays.
void DropPositionsBeforeStep();
// Whether the record is the code's and every atom in it sits exactly where the step left it
// (after true) or where it was before the step (after false): nothing else moved them since,
// so that PutMovedAtoms gives the other state exactly.
bool MovedAtomsSitAt(u16 code, bool after);
// Puts every atom of the record at its position before (after false) or after the step and
// recomputes the bounding box of each layer concerned.
void PutMovedAtoms(bool after);
// The undo (or redo) of a step of the code: runs replay, the step made again the other way
// (or again), then, when nothing else moved the step's atoms since, puts them exactly where
// they were before the step (or after it), so that no rounding of the replay stays in them.
void ReplayThenPutMovedAtoms(u16 code, bool undo, const std::function<void()> &replay);

} // namespace ormex
