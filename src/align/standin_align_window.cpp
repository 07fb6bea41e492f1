// Minimal version until the full implementation lands: there is no alignment window yet.
#include "align/align_window.h"

namespace ormex {

void DrawAlignedSeq(i32, i32) {}
void TrackAlignWindClick(i32, u16, u8, u8, u8) {}
void AutoScrollVerticalAlign(i16) {}
void RecreateAlignWind() {}
void updateAlignScrollbar() {}

} // namespace ormex
