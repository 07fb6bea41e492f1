// Minimal version until the full implementation lands: the placement record itself.
#include "model/mutation_state.h"

namespace ormex {

MutationState gMutation{};
u8 gMutateInProgress = 0;
u8 gMutateWithSameResidue = 0;

} // namespace ormex
