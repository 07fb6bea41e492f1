// The states of the bond-rotation and loop-rebuilding tools, and what happens to them when
// the layer they work on goes.
#include "modelling/tools_state.h"

#include <cstdlib>
#include <cstring>

#include "core/reset.h"
#include "model/layers.h"

namespace ormex {

TorsionState gTorsion{};
u8 gTorsionInProgress = 0;
RebuiltLoopState gRebuiltLoop{};
u16 gNbLoopsDone = 0;

void FreeTorsionWork() {
    for (void *&p : gTorsion.work) {
        std::free(p);
        p = nullptr;
    }
    std::free(gTorsion.movingMask);
    gTorsion.movingMask = nullptr;
}

void CloseLoopFiles() {
    if (gRebuiltLoop.constraintsFile) std::fclose(gRebuiltLoop.constraintsFile);
    if (gRebuiltLoop.anglesFile) std::fclose(gRebuiltLoop.anglesFile);
    gRebuiltLoop.constraintsFile = nullptr;
    gRebuiltLoop.anglesFile = nullptr;
    gRebuiltLoop.anglesFileError = 0;
}

void ClearAppliedLoopScores() {
    RebuiltLoopState &r = gRebuiltLoop;
    r.clashScore = r.badPhiPsi = r.badGX = r.weakXP = r.badXP = 0;
    r.accessibility = r.PP = r.FF = r.rms = 0;
    std::memset(r.sequence, 0, sizeof r.sequence);
}

namespace {

void ResetToolStates() {
    FreeTorsionWork();
    gTorsion = TorsionState{};
    gTorsionInProgress = 0;
    CloseLoopFiles();
    gRebuiltLoop = RebuiltLoopState{};
    gNbLoopsDone = 0;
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

// A bond rotation follows its group, and is abandoned when the group goes; a rebuilt loop
// follows its segment, and its loaded loops are forgotten when a group of it goes.
void FollowMovedGroups(i16 layer, const u16 *newIndex, u16 oldCount) {
    auto moved = [&](u32 g) -> u16 { return g < oldCount ? newIndex[g] : 65535; };
    if (gTorsion.layer == layer) {
        const u16 g = moved(gTorsion.group);
        if (g == 65535) {
            gTorsionInProgress = 0;
            FreeTorsionWork();
        } else {
            gTorsion.group = g;
        }
    }
    if (gRebuiltLoop.layer == layer && gRebuiltLoop.nbLoaded > 0) {
        const u32 first = gRebuiltLoop.firstGroup;
        bool whole = true;
        for (u32 g = first; g <= first + gRebuiltLoop.length; ++g)
            if (moved(g) == 65535) whole = false;
        if (whole)
            gRebuiltLoop.firstGroup = moved(first);
        else
            gRebuiltLoop.nbLoaded = 0;
    }
}

LayerNoticeSubscriber
    gToolNotices({&ForgetLayer, &FollowRemovedLayer, &DisposeAllLayers, &FollowMovedGroups}, 30);

} // namespace

} // namespace ormex
