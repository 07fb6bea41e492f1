// Minimal version until the measuring tools land: the view is centred on the atom and the
// group shown (and selected when asked), with the undo and slab of any centring.
#include "measure/centring.h"

#include "model/records.h"
#include "model/transform.h"
#include "model/view.h"

namespace ormex {

void CenterGroup(u16 group, i16 layer, u16 atom, u8 deselectOthers, u8 selectIt) {
    if (layer < 0 || layer > nbLayer || !PDB[layer].groups || group >= PDB[layer].nbGroups) return;
    LayerRecord& L = PDB[layer];
    GroupRecord* G = L.groups[group];
    if (!G || G->atomCount == 0) return;
    const u16 slot = G->atomCount == 1 ? 0 : atom;
    if (slot >= G->atomCount || IsUndefinedCoord(G->coords()[slot])) return;
    if (deselectOthers)
        for (u32 g = 0; g < L.nbGroups; ++g)
            if (L.groups[g] && g != group) L.groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
    G->flags |= kGroupShown;
    if (selectIt) G->flags |= kGroupSelected;
    CentringBox box;
    box.Add(G->coords()[slot]);
    CentreViewOnBox(box, false);
    curCenterLayer = layer;
    curCenterGroup = group;
    curCenterAtom = slot;
    FinishCentring();
}

} // namespace ormex
