// The keyboard commands of the front window.
#pragma once
#include "platform/platform.h"

namespace ormex {

// A key typed without the command key in a window of the program.
void DoKeyDown(WindowRef window, i8 ch, u8 shift, u8 control, u8 option);

} // namespace ormex
