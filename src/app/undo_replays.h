// The replays of the one-level undo (core/undo.h) for every undo code the program records,
// and the Edit menu's Undo and Redo.
#pragma once

namespace ormex {

// Registers the replay of each undo code (1 to 4 and 6 to 13; code 5 belongs to the
// Ramachandran window) and Edit > Undo (1) and Redo (2).
void RegisterEditUndoCommands();

} // namespace ormex
