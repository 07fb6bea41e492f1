// Storage of the one-level undo and the replays of its codes.
#include "core/undo.h"

#include <map>
#include <utility>

#include "core/alerts.h"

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

std::map<u16, UndoGroupsFollower> &Followers() {
    static std::map<u16, UndoGroupsFollower> table;
    return table;
}

// While a record is replayed: the group notices its replay causes are its own.
bool gReplaying = false;

struct Replaying {
    Replaying() { gReplaying = true; }
    ~Replaying() { gReplaying = false; }
};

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

const char *const kUndoDroppedNote =
    "The last change can no longer be undone or redone: a residue it concerns was removed.";

void RegisterUndoGroupsFollower(u16 code, UndoGroupsFollower follower) {
    if (code != 0) Followers()[code] = follower;
}

void FollowGroupsInUndo(i16 layer, const u16 *newIndex, u16 oldCount) {
    if (gReplaying || !newIndex) return;
    bool dropped = false;
    for (u16 *code : {&UndoCode, &RedoCode}) {
        // one record a code: a code pending both ways is followed once
        if (*code == 0 || (code == &RedoCode && RedoCode == UndoCode)) continue;
        const auto it = Followers().find(*code);
        if (it == Followers().end() || !it->second) continue;
        if (it->second(layer, newIndex, oldCount)) continue;
        if (RedoCode == *code && code == &UndoCode) RedoCode = 0;
        *code = 0;
        dropped = true;
    }
    if (dropped) ShowMessage(kUndoDroppedNote, 0);
}

void DoBiDoUndo() {
    // Nothing to undo: the redo that may be pending stays.
    if (UndoCode == 0) return;
    const auto it = Replays().find(UndoCode);
    const Replaying replaying;
    if (it != Replays().end() && it->second.first) it->second.first();
    RedoCode = UndoCode;
    UndoCode = 0;
}

void DoBiDoRedo() {
    if (RedoCode == 0) return;
    const auto it = Replays().find(RedoCode);
    const Replaying replaying;
    if (it != Replays().end() && it->second.second) it->second.second();
    UndoCode = RedoCode;
    RedoCode = 0;
}

} // namespace ormex
