// The map window follows the map table: when a layer goes, its maps are freed first (the
// map table hears the layer notice before the frame) and an open map window is resized to
// the maps that remain.
#include "app/map_window.h"
#include "app/window_records.h"
#include "maps/maps.h"
#include "model/layers.h"

namespace ormex {

namespace {
void FollowMapCount(i16 layer) {
    // A scratch copy the program works on owns no map.
    if (IsScratchLayer(layer)) return;
    if (XtalWind.window && nbEmap > 0) ResizeXtalWindow();
}
LayerNoticeSubscriber gMapWindowNotices({&FollowMapCount, nullptr, nullptr}, 90);
} // namespace

} // namespace ormex
