// Bringing a group into view in the alignment window.
#include "app/keyboard.h"
#include "app/window_records.h"
#include "model/records.h"

namespace ormex {

void ShowAAinAlign(i16 layer, u16 group) {
    if (!AlignWind.window || !AlignWind.hScrollBar) return;
    if (layer < 0 || layer > nbLayer || !PDB[layer].groups || group >= PDB[layer].nbGroups) return;
    const GroupRecord *G = PDB[layer].groups[group];
    if (!G) return;
    const i16 value =
        static_cast<i16>(G->alignColumn - static_cast<u16>(AlignWind.visibleColumns / 2));
    SetControlValue(AlignWind.hScrollBar, value);
}

} // namespace ormex
