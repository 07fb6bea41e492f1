// The pick tools that add or remove an H-bond between two picked atoms.
#include <cstdio>

#include "core/redraw.h"
#include "measure/pick.h"
#include "measure/pick_tools.h"
#include "model/hbond_hand.h"
#include "platform/platform.h"

namespace ormex {

namespace {

constexpr u16 kAddHbondCode = 11, kRemoveHbondCode = 12;

// The first two steps of both tools; true when both atoms are picked.
bool BothPicked(u16 code) {
    if (gWait4AtomSelection == kNoPick) {
        EnterPickTool(code, "Pick one atom (or hit 'esc')");
        return false;
    }
    if (gWait4AtomSelection == 0) {
        NextPick(1, "Pick 2nd atom");
        return false;
    }
    return true;
}

void OtherLayers() {
    SysBeep(1);
    std::snprintf(gAnswerString, sizeof gAnswerString, "%s", "Atom does not belong to same layer");
}

} // namespace

i32 DoAddHBond() {
    if (!BothPicked(kAddHbondCode)) return 0;
    const HandHbondResult r = AddHandHbond(gPickAtom[0], gPickAtom[1]);
    if (r == HandHbondResult::OtherLayers) {
        // The second pick can be made again.
        OtherLayers();
        gMustRedrawWindow |= kRedrawCommunication;
        return 0;
    }
    gMustRedrawWindow |= kRedrawGraphic;
    LeavePickTool();
    return r == HandHbondResult::NoRoom ? 1 : 0;
}

u32 DoRemoveHBond() {
    if (!BothPicked(kRemoveHbondCode)) return 0;
    gMustRedrawWindow |= kRedrawGraphic;
    // Picks in two layers: the tool ends all the same, and says why nothing was removed.
    if (RemoveHandHbond(gPickAtom[0], gPickAtom[1]) == HandHbondResult::OtherLayers) {
        OtherLayers();
        LeaveKeepingAnswer(&KillSelectionMode);
    } else {
        KillSelectionMode();
    }
    return 0;
}

} // namespace ormex
