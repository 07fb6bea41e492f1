// Minimal version until the full implementation lands.
#include "align/rawseq.h"
#include "model/records.h"

namespace ormex {

void DoMoveRawToStruct() {
    for (i16 l = 0; l <= nbLayer; ++l) {
        if (!(PDB[l].flags & kLayerRawSequence)) continue;
        for (i16 k = 0; k <= nbLayer; ++k)
            if (k != l) ++PDB[k].drawOrder;
        PDB[l].drawOrder = 0;
        PDB[l].flags &= ~static_cast<u32>(kLayerRawSequence);
        return;
    }
}

} // namespace ormex
