// The spread of the layers' copies of each atom around their mean position, written into
// the B-factors so that the layers can be coloured by it.
#pragma once
#include "platform/types.h"

namespace ormex {

// For every atom slot of every group: the standard deviation of the layers' positions of it
// (square root of the summed squared distances to the mean over number of layers - 1), in
// hundredths of an angstrom, into the B-factor field of that atom in every layer (values
// beyond the field's 65535 are written as 65535). Answers 0 when done; 1 when refused: fewer
// than two layers (no note), no layer chosen in the control panel, or layers whose group or
// slot counts differ (with a note; groups before the first mismatch keep their new values).
u16 DoLayerDivergence();

} // namespace ormex
