// The choice of two layers for the fit, RMS and group-alignment commands.
#pragma once
#include "platform/types.h"

namespace ormex {

// The dialog numbers of the three windows (replay scripts name them).
constexpr i16 kRMSDialog = 1380;             // "RMS": the layers and the atom set
constexpr i16 kSelectTwoLayersDialog = 1381; // "SelectTwoLayers"
constexpr i16 kAlignSeqGroupDialog = 1382;   // "AlignSeqGroup"
i16 RMSDialogNumber(u32 mode);

// Shows the layer-choice window of the mode (7, 12, 14: "RMS" with the atom set; 9, 10:
// "SelectTwoLayers"; 4: "AlignSeqGroup") on gRMSlayer1 / gRMSlayer2 (and gRMS_method) and
// stores the choice; 0 OK, 1 Cancel (or no layer loaded). With fewer than three layers it
// starts from the first and the second layer. In mode 4 the first pop-up offers the layers
// not marked in the layers window and the second the marked ones (every layer in both when
// one side has none). Each pop-up item 11 / 12 lists the layers by name; item 6 of the
// "RMS" window the atom set (gRMS_method + 1 as the pop-up's row count from 1).
u32 DoRMSDlog(u32 mode);

} // namespace ormex
