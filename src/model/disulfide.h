// Disulfide bonds between cysteines.
#pragma once
#include "platform/types.h"

namespace ormex {

// Redetects every disulfide of the layer.
void UpdateSSbonds(i16 layer);

} // namespace ormex
