// The frame's part of the reset of all globals.
#include "core/redraw.h"

#include "app/idle.h"
#include "app/motion.h"
#include "app/startup.h"
#include "app/windows.h"
#include "core/reset.h"
#include "core/undo.h"

namespace ormex {

namespace {

// The frame's part of ResetAllGlobals: window records, redraw state, mouse state, undo,
// type-ahead and the quit flag back to their start values.
void ResetFrameGlobals() {
    ResetWindowRecords(); // only forgets the windows: the back end owns them
    ResetMotionState();
    ResetRedrawConsumers();
    gMustRedrawWindow = 0;
    gBusy = 0;
    gRedrawControlWhichLayer = 0;
    gRedrawControlWhichGroup = 65535;
    gMustRedrawWhichText = 0;
    ClearUndo();
    undoLayersConcerned = 0;
    KeyBufferIndex = 0;
    LaskKeyTime = 0;
    gCurSelChain = ' ';
    gNextRockAndRollTime = 0;
    CurTool = 3;
    SaveTool = 0;
    gTheEnd = 0;
    gNbPDBin = gNbAlignWind = gNbError_list = 0;
    gNbLoopsDone = 0;
}

// Before the factory settings (10), which give the windows their first geometry.
GlobalResetRegistrar gResetFrame(&ResetFrameGlobals, 5);

} // namespace

} // namespace ormex
