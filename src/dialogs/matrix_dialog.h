// The entry of a transformation matrix (dialog 155).
#pragma once
#include "platform/types.h"

namespace ormex {

constexpr i16 kMatrixTransformDialog = 155;

// Shows gTransformMatrix as three lines x' = M p + t (M the transpose of its rotation rows,
// items 4 to 12, "%.6f"), items 13 to 15 filled from its centre row (where a caller puts
// the translation it proposes), and the choices "all layers" (16, gMatrixTransformAllLayers)
// and "inverse" (17, gMatrixTransformRev). OK stores the rotation, sets the centre row to
// zero and items 13 to 15 into the translation row. 0 OK, 1 Cancel.
u32 DoApplyMatrixTransform();

} // namespace ormex
