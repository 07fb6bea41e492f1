// The one-level undo of the program: the kind of the last undoable step and what it needs.
#pragma once
#include "platform/types.h"

namespace ormex {

// Kind of the last undoable step (0: nothing to undo); read as signed for range tests.
extern u16 UndoCode;
// Kind that redo would replay (0: none). Every step that records an undo code clears it.
extern u16 RedoCode;
// The layer(s) the last step concerned: a layer index, 999 for all, or a bit mask.
extern u32 undoLayersConcerned;
// The group flag bit(s) the last flag change concerned (undo code 6); their state before
// is parked in group flag 0x80000000.
extern u32 UndoWhichFlag;
// Centre x, y, z and view scale before the last centring.
extern f64 undoAutoCenter[4];

// Nothing to undo or redo any more.
void ClearUndo();

// How an undo code is replayed: each part that records a code registers its undo and its
// redo here (from the layer that owns what the code needs).
using UndoReplay = void (*)();
void RegisterUndoReplay(u16 code, UndoReplay undo, UndoReplay redo);
// Whether a code has its replay registered.
bool CanReplayUndo(u16 code);
// What a pending undo or redo record names of a layer's groups follows them when any road
// inserts or removes groups of that layer (the model's group notices call
// FollowGroupsInUndo): the code's follower renumbers its record (newIndex[g], for each of the
// oldCount groups the layer had, is the index group g has now, or 65535 when it is gone) and
// answers true, or answers false when what the record names is gone. Such a record is
// dropped (the code cleared) with a note that says so. Codes without a follower name no
// group by its index (a view, a whole layer, state kept in the groups themselves). Notices
// that come while a record is replayed are its own and change nothing.
using UndoGroupsFollower = bool (*)(i16 layer, const u16 *newIndex, u16 oldCount);
void RegisterUndoGroupsFollower(u16 code, UndoGroupsFollower follower);
void FollowGroupsInUndo(i16 layer, const u16 *newIndex, u16 oldCount);
// The note of a record dropped because what it names was removed.
extern const char *const kUndoDroppedNote;

// Replays UndoCode, then RedoCode := UndoCode and UndoCode := 0. A code without a
// registered replay only exchanges the codes; with nothing to undo nothing happens (a
// pending redo stays).
void DoBiDoUndo();
// Replays RedoCode, then UndoCode := RedoCode and RedoCode := 0; nothing without a redo.
void DoBiDoRedo();

} // namespace ormex
