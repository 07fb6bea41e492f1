// Selection by secondary structure.
#include "align/select_ss.h"

#include "align/secondary_structure.h"
#include "model/records.h"
#include "model/selection.h"

namespace ormex {

void SelectSS(i16 fromLayer, i16 toLayer, u32 ssMask, u8 add, u8 redetect) {
    for (i32 l = fromLayer; l <= toLayer; ++l) {
        if (l < 0 || l >= kMaxLayers || !PDB[l].groups) continue;
        const i16 layer = static_cast<i16>(l);
        if (redetect) DetectSS(layer);
        // Adding selects the groups with the structure; replacing makes the selection exactly them.
        if (add)
            IfFlagThenOrFlag(layer, ssMask, kGroupSelected);
        else
            TransferLayerFlag(layer, ssMask, kGroupSelected);
    }
}

} // namespace ormex
