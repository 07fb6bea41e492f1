// The colour schemes of the alignment: RMS deviation from the reference layer and the
// conservation of the columns.
#pragma once
#include "platform/types.h"

namespace ormex {

// Colours each group of the layer by the RMS deviation of its backbone from the aligned
// residue of the reference layer; nothing for the reference itself; no redraw bit.
void ColorByRMS(i16 layer);
// Colours every residue by the conservation of its column: the mean conservation score
// (Dayhoff table) over all pairs of the layers taking part (all, or with tickedLayersOnly
// the layers marked in the layers window), from blue (conserved) to red. No redraw bit.
void ColorByALI(u8 tickedLayersOnly);
// The conservation score of two letters; 0 when either is not one of the 22 table letters.
f64 DayhoffScore(char a, char b);

} // namespace ormex
