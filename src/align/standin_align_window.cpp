// Minimal version until the full implementation lands: there is no alignment window yet.
#include "align/align_window.h"

namespace ormex {

void DrawAlignedSeq(i32, i32) {}
void TrackAlignWindClick(i32, u16, u8, u8, u8) {}
void updateAlignScrollbar() {}

} // namespace ormex
