// The current view direction of the Views menu.
#pragma once
#include "platform/types.h"

namespace ormex {

extern i16 CurViewDir;

} // namespace ormex
