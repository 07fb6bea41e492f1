// Minimal version until the full implementation lands: the Ramachandran window is never
// open and keeps no points.
#include "app/racha_window.h"
#include "model/layers.h"

namespace ormex {

void RachaPlot(i16, u8) {}
void RachaClick(i16, i16, i16, u8) {}
void FreeRachaPoints() {}

namespace {
// The plot's points belong to the layers as they were: a removal or disposal frees them.
void FreePointsOfRemovedLayer(i16) { FreeRachaPoints(); }
LayerNoticeSubscriber gRachaNotices({nullptr, &FreePointsOfRemovedLayer, &FreeRachaPoints}, 90);
} // namespace

} // namespace ormex
