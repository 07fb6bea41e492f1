// Storage of the one-level undo and the replays of its codes.
#include "core/undo.h"

#include <map>
#include <utility>

namespace ormex {

u16 UndoCode = 0;
u16 RedoCode = 0;
u32 undoLayersConcerned = 0;
u32 UndoWhichFlag = 0;
f64 undoAutoCenter[4] = {0, 0, 0, 0};

namespace {

std::map<u16, std::pair<UndoReplay, UndoReplay>> &Replays() {
    static std::map<u16, std::pair<UndoReplay, UndoReplay>> table;
    return table;
}

} // namespace

void ClearUndo() {
    UndoCode = 0;
    RedoCode = 0;
}

void RegisterUndoReplay(u16 code, UndoReplay undo, UndoReplay redo) {
    if (code == 0) return;
    Replays()[code] = {undo, redo};
}

bool CanReplayUndo(u16 code) {
    const auto it = Replays().find(code);
    return it != Replays().end() && it->second.first && it->second.second;
}

void DoBiDoUndo() {
    // Nothing to undo: the redo that may be pending stays.
    if (UndoCode == 0) return;
    const auto it = Replays().find(UndoCode);
    if (it != Replays().end() && it->second.first) it->second.first();
    RedoCode = UndoCode;
    UndoCode = 0;
}

void DoBiDoRedo() {
    if (RedoCode == 0) return;
    const auto it = Replays().find(RedoCode);
    if (it != Replays().end() && it->second.second) it->second.second();
    UndoCode = RedoCode;
    RedoCode = 0;
}

} // namespace ormex
