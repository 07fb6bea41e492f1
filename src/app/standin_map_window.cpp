// Minimal version until the full implementation lands: the map window is never open.
#include "app/map_window.h"
#include "app/window_records.h"
#include "maps/maps.h"
#include "model/layers.h"

namespace ormex {

void DrawXtalWind() {}
void DoXtalWindClick(i16, i16) {}
void ResizeXtalWindow() {}
void CreateXtalWindow() {}

namespace {
// After the maps of a layer that goes were freed (the map table hears first).
void FollowMapCount(i16) {
    if (XtalWind.window && nbEmap > 0) ResizeXtalWindow();
}
LayerNoticeSubscriber gMapWindowNotices({&FollowMapCount, nullptr, nullptr}, 90);
} // namespace

} // namespace ormex
