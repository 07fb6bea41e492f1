// Minimal version until the full implementation lands: no bond rotation ever runs.
#include "modelling/scores.h"

namespace ormex {

u8 gTorsionInProgress = 0;
void DoShowMutationScore() {}
void DoShowTorsionScore() {}
bool TryTorsionDrag(i32) { return false; }

} // namespace ormex
