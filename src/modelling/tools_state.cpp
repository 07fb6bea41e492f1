// The states of the bond-rotation and loop-rebuilding tools, and what happens to them when
// the layer they work on goes.
#include "modelling/tools_state.h"

#include <cstdlib>

#include "core/reset.h"
#include "model/layers.h"

namespace ormex {

TorsionState gTorsion{};
u8 gTorsionInProgress = 0;
RebuiltLoopState gRebuiltLoop{};

void FreeTorsionWork() {
    for (void *&p : gTorsion.work) {
        std::free(p);
        p = nullptr;
    }
    std::free(gTorsion.movingMask);
    gTorsion.movingMask = nullptr;
}

namespace {

void ResetToolStates() {
    FreeTorsionWork();
    gTorsion = TorsionState{};
    gTorsionInProgress = 0;
    gRebuiltLoop = RebuiltLoopState{};
}
GlobalResetRegistrar gResetToolStates(&ResetToolStates);

void ForgetLayer(i16 layer) {
    if (gTorsion.layer == layer) {
        gTorsionInProgress = 0;
        FreeTorsionWork();
    }
    if (gRebuiltLoop.layer == layer) gRebuiltLoop.nbLoaded = 0;
}

void FollowRemovedLayer(i16 removed) {
    if (gTorsion.layer > removed) --gTorsion.layer;
    if (gRebuiltLoop.layer > removed) --gRebuiltLoop.layer;
}

void DisposeAllLayers() {
    gRebuiltLoop.nbLoaded = 0;
    gTorsionInProgress = 0;
    FreeTorsionWork();
}

LayerNoticeSubscriber gToolNotices({&ForgetLayer, &FollowRemovedLayer, &DisposeAllLayers}, 30);

} // namespace

} // namespace ormex
