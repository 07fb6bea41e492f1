// The placement record itself, and the rotamer key's request of the alignment window.
#include "model/mutation_state.h"

#include "core/reset.h"

namespace ormex {

MutationState gMutation{};
u8 gMutateInProgress = 0;
u8 gMutateWithSameResidue = 0;
u8 gRotamerChange = 0;

namespace {
void ResetRotamerChange() {
    gRotamerChange = 0;
}
GlobalResetRegistrar gResetRotamerChange(&ResetRotamerChange);
} // namespace

} // namespace ormex
