// The raw-sequence layer joins the ordinary layers of the alignment.
#include "core/alerts.h"
#include "model/layers.h"
#include "model/records.h"

namespace ormex {

void DoMoveRawToStruct() {
    i16 raw = -1;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
        if (PDB[l].flags & kLayerRawSequence) {
            raw = l;
            break;
        }
    if (raw < 0) {
        ShowMessage("Sorry, you need to load a raw sequence first", 0);
        return;
    }
    // The raw sequence takes the first place; the other layers move one place down.
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
        if (l != raw && !(PDB[l].flags & kLayerRawSequence)) ++PDB[l].drawOrder;
    PDB[raw].drawOrder = 0;
    PDB[raw].flags &= ~static_cast<u32>(kLayerRawSequence);
}

} // namespace ormex
