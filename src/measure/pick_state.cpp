// The state of the atom-pick protocol, which ends when a layer goes.
#include "core/reset.h"
#include "measure/pick.h"
#include "model/layers.h"

namespace ormex {

u16 gWait4AtomSelection = 999;
u16 gWait4AtomSelectionFunc = 999;

namespace {

void ResetPickState() {
    gWait4AtomSelection = 999;
    gWait4AtomSelectionFunc = 999;
}
GlobalResetRegistrar gResetPickState(&ResetPickState);

// Picks never refer to a layer that goes.
void LeavePickMode(i16) { KillSelectionMode(); }

LayerNoticeSubscriber gPickNotices({&LeavePickMode, nullptr, nullptr}, 10);

} // namespace

} // namespace ormex
