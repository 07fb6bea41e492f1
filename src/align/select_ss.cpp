// Selection by secondary structure.
#include "align/select_ss.h"

#include "align/secondary_structure.h"
#include "model/records.h"

namespace ormex {

void SelectSS(i16 fromLayer, i16 toLayer, u32 ssMask, u8 add, u8 redetect) {
    for (i32 l = fromLayer; l <= toLayer; ++l) {
        if (l < 0 || l >= kMaxLayers || !PDB[l].groups) continue;
        if (redetect) DetectSS(static_cast<i16>(l));
        LayerRecord& L = PDB[l];
        for (u32 g = 0; g < L.nbGroups; ++g) {
            GroupRecord* G = L.groups[g];
            if (G->flags & ssMask) G->flags |= kGroupSelected;
            else if (!add) G->flags &= ~static_cast<u32>(kGroupSelected);
        }
    }
}

} // namespace ormex
