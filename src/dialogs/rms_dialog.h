// The choice of two layers for the fit, RMS and group-alignment commands.
#pragma once
#include "platform/types.h"

namespace ormex {

// Shows the layer-choice window of the mode (7, 12, 14: "RMS" with the atom set; 9, 10:
// "SelectTwoLayers"; 4: "AlignSeqGroup") on gRMSlayer1 / gRMSlayer2 (and gRMS_method) and
// stores the choice; 0 OK, 1 Cancel.
u32 DoRMSDlog(u32 mode);

} // namespace ormex
