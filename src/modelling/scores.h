// The running mutation's and bond rotation's scores in the tool window's message strip.
#pragma once
#include "modelling/tools_state.h"
#include "platform/types.h"

namespace ormex {

// Writes the running mutation's score into the message strip; nothing when none runs.
void DoShowMutationScore();
// Writes the running bond rotation's score into the message strip; nothing when none runs.
void DoShowTorsionScore();

} // namespace ormex
