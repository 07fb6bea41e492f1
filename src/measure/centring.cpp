// Centring the view on one group.
#include "measure/centring.h"

#include "core/undo.h"
#include "model/records.h"
#include "model/view.h"
#include "settings/settings.h"

namespace ormex {

void CenterGroup(u16 group, i16 layer, u16 atom, u8 deselectOthers, u8 selectIt) {
    if (layer < 0 || layer > nbLayer || layer >= kMaxLayers) return;
    LayerRecord &L = PDB[layer];
    if (!L.groups || group >= L.nbGroups || !L.groups[group]) return;
    GroupRecord &G = *L.groups[group];
    // A single-slot group (an ion, a water oxygen) is centred on its atom whatever the
    // caller asked; a slot the group does not have is never read.
    const u16 slot = G.atomCount == 1 ? 0 : atom;
    if (slot >= G.atomCount) return;
    const f64 *p = G.coords()[slot];
    if (IsUndefinedCoord(p)) return;

    if (deselectOthers)
        for (u32 g = 0; g < L.nbGroups; ++g)
            if (L.groups[g]) L.groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
    G.flags |= kGroupShown;
    if (selectIt) G.flags |= kGroupSelected;
    curCenterLayer = layer;
    curCenterGroup = group;
    curCenterAtom = atom;

    CopyMatrix53(gPrevViewMatrix, gViewMatrix);
    for (int k = 0; k < 3; ++k) {
        gViewMatrix[3][k] = p[k];
        gViewMatrix[4][k] = 0;
        undoAutoCenter[k] = p[k];
    }
    undoAutoCenter[3] = gViewScale;
    UndoCode = 4;
    RedoCode = 0;
    slabPos = 0;
    slabMin = -slabRangeDiv2;
    slabMax = slabRangeDiv2;
}

} // namespace ormex
