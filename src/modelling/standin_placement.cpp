// Minimal version until side-chain placement lands: a residue keeping its letter gets the
// rotamer with the fewest clashes; no other mutation is made.
#include "model/mutation_state.h"
#include "modelling/placement.h"
#include "modelling/sidechain_completion.h"

namespace ormex {

i16 MutateSidechain(u8 newLetter, u16) {
    gMutateInProgress = 0;
    if (newLetter != 0) return 0;
    return CompleteSidechain(gMutation.layer, gMutation.group, 0);
}

} // namespace ormex
