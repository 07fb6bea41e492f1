// Scrolling the control panel and the alignment window to a group.
#include "app/scroll_views.h"

#include "app/window_records.h"
#include "model/records.h"

namespace ormex {

// Both functions centre a group by setting a scroll bar to its position less half the visible
// span, and leave the bar alone when the window, bar or layer is missing.
void ScrollAlignmentToGroup(i16 layer, u16 group) {
    if (!AlignWind.window || !AlignWind.hScrollBar) return;
    if (layer < 0 || layer > nbLayer || !PDB[layer].groups || group >= PDB[layer].nbGroups) return;
    const GroupRecord *G = PDB[layer].groups[group];
    if (!G) return;
    const u16 half = static_cast<u16>(AlignWind.visibleColumns / 2);
    // Near the left end the difference is negative: column 3 with half 10 wraps to 65529 as u16,
    // then reads as -7 as i16.
    SetControlValue(AlignWind.hScrollBar,
                    static_cast<i16>(static_cast<u16>(G->alignColumn - half)));
}

void ScrollControlPanelTo(i16 layer, u16 group) {
    if (!ControlWind.window || !ControlWind.vScrollBar) return;
    if (layer < 0 || layer > nbLayer || PDB[layer].nbGroups <= ControlWind.visibleLines) return;
    SetControlValue(ControlWind.vScrollBar, group - ControlWind.visibleLines / 2);
}

} // namespace ormex
