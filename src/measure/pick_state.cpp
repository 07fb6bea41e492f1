// The state of the atom-pick protocol, which ends when a layer goes.
#include <cstdio>

#include "core/reset.h"
#include "measure/pick.h"
#include "model/layers.h"

namespace ormex {

PickRecord gPickAtom[kPickEntries];
u16 gWait4AtomSelection = kNoPick;
u16 gWait4AtomSelectionFunc = kNoPick;
u16 gWait4AtomSelectionPrevTool = 0;
u8 gWait4AtomSelectionControlKey = 0;
u8 gWait4AtomSelectionShiftKey = 0;

namespace {

void ResetPickState() {
    for (PickRecord &p : gPickAtom)
        p = PickRecord{};
    gWait4AtomSelection = kNoPick;
    gWait4AtomSelectionFunc = kNoPick;
    gWait4AtomSelectionPrevTool = 0;
    gWait4AtomSelectionControlKey = 0;
    gWait4AtomSelectionShiftKey = 0;
    std::snprintf(gCommunicationString, sizeof gCommunicationString, "%s", "        Move All");
    gAnswerString[0] = 0;
}
GlobalResetRegistrar gResetPickState(&ResetPickState, 60);

// Picks never refer to a layer that goes, and no answer about one stays: a layer destroyed
// leaves pick mode whether or not a tool waits, so an answer a tool kept when it ended
// ("HET group has no connections") goes with the layers closed. A scratch copy the program
// takes away was never shown, so no pick or answer is about it: the tool goes on waiting.
void LeavePickMode(i16 layer) {
    if (IsScratchLayer(layer)) return;
    KillSelectionMode();
}

// The picks follow the groups of their layer; a pending tool whose picked group went ends.
void FollowMovedGroups(i16 layer, const u16 *newIndex, u16 oldCount) {
    bool lost = false;
    for (int i = 0; i < kPickEntries; ++i) {
        PickRecord &p = gPickAtom[i];
        if (p.layer != layer) continue;
        const u16 g = p.group < oldCount ? newIndex[p.group] : 65535;
        const bool pending = gWait4AtomSelection != kNoPick && i < gWait4AtomSelection;
        if (g == 65535) {
            if (pending) lost = true;
            p = PickRecord{};
        } else {
            p.group = g;
        }
    }
    if (lost) KillSelectionMode();
}

LayerNoticeSubscriber gPickNotices({&LeavePickMode, nullptr, nullptr, &FollowMovedGroups}, 10);

// The commands of the layers below that must first end a waiting tool reach it through the
// frame state (core/frame_state.h).
struct PickProtocolExit {
    PickProtocolExit() { InstallLeavePickProtocol(&KillSelectionMode); }
} gPickProtocolExit;

} // namespace

} // namespace ormex
