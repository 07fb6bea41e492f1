// Minimal version until the full implementation lands: no text window opens (the
// user-interface service OpenTextFile answers that it could not).
#include "app/text_windows.h"
#include "model/layers.h"
#include "modelling/tools_state.h"

namespace ormex {

void DisplayText(u16, i32) {}
void CloseTextFile(u16) {}
i32 DoTextWindClick(u16, i16, i16, u32) { return 0; }
void OpenCurLayerAsTextFile() {}
void CloseLoopTextWindows() {}

namespace {
// The loop lists belong to the loop tool's layer: they close when it goes.
void CloseLoopListsOfLayer(i16 layer) {
    if (gRebuiltLoop.layer == layer) CloseLoopTextWindows();
}
LayerNoticeSubscriber gTextNotices({&CloseLoopListsOfLayer, nullptr, nullptr}, 90);
} // namespace

} // namespace ormex
