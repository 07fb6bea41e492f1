// Storage of the view state.
#include "model/view.h"

#include "core/reset.h"

namespace ormex {

Matrix53 gViewMatrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}}};
Matrix53 *gCurViewMatrix = &gViewMatrix;
Matrix53 gPrevViewMatrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}}};
i16 curView = 0;
f64 CameraPosZ = 0;
i16 CurViewDir = 0;
bool gViewFromFile = false;
i16 curCenterLayer = 0;
u16 curCenterGroup = 0;
u16 curCenterAtom = 0;

void ResetViewState() {
    LoadIndentityMatrix53(gViewMatrix);
    gCurViewMatrix = &gViewMatrix;
    LoadIndentityMatrix53(gPrevViewMatrix);
    curView = 0;
    CameraPosZ = 0;
    CurViewDir = 0;
    gViewFromFile = false;
    curCenterLayer = 0;
    curCenterGroup = 0;
    curCenterAtom = 0;
}

namespace {
GlobalResetRegistrar gResetView(&ResetViewState);
} // namespace

} // namespace ormex
