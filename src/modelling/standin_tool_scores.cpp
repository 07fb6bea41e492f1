// Minimal version until the full implementation lands: no bond rotation ever runs.
#include "modelling/scores.h"

namespace ormex {

void DoShowTorsionScore() {}
bool TryTorsionDrag(i32) {
    return false;
}

} // namespace ormex
