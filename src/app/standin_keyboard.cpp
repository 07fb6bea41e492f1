// Minimal version until the full implementation lands: keys typed without the command key
// do nothing.
#include "app/keyboard.h"

namespace ormex {

void DoKeyDown(WindowRef, i8, u8, u8, u8) {}

} // namespace ormex
