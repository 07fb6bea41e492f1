// The least-squares superposition of two point lists (match), used by the fits of the
// alignment subsystem and by the base replacement of nucleotide mutation.
#pragma once
#include "model/geometry.h"
#include "platform/types.h"

namespace ormex {

// The superposition of the n moving points onto the n reference points (three f64 each,
// point i paired with point i) that minimises the sum of squared distances: rows 0-2 the
// rotation, row 3 the centroid of the moving points, row 4 that of the reference points,
// each stored in single precision; TransformCoord with it carries a moving point onto its
// reference. Both arrays are left centred on their own centroid (changed in place): a
// caller that keeps its points passes copies. n >= 1; an all-zero correlation gives the
// identity rotation.
void match(f64 *referencePoints, f64 *movingPoints, u32 n, Matrix53 *out);

} // namespace ormex
