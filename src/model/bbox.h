// The bounding box of a layer (eight corners, from given extremes or recomputed from the
// coordinates) and the layers ticked in the layers window.
#pragma once
#include <vector>

#include "platform/types.h"

namespace ormex {

// Stores the eight corners of the box [min, max] in the layer's corner order.
void CreateBoundingBox(i16 layer, f64 minX, f64 minY, f64 minZ, f64 maxX, f64 maxY, f64 maxZ);
// Recomputes the extremes over every defined coordinate slot of every group (start values
// 1e7 and -1e7) and stores the corners.
void RecomputeBBox(i16 layer);
// Layers 0..nbLayer with layer flag 0x400000.
i32 CountLayerInfoSelectedLayers();
// The layers ticked "sel" in the layers window (layer flag 0x400000), in index order.
std::vector<i16> TickedLayers();
// The layers-window choice of the commands that act on several layers: the ticked layers,
// or every layer 0..nbLayer when none is ticked.
std::vector<i16> TickedOrEveryLayer();

// Proximity selections, acting by gLastGetRealButtonState (0 add to shown, 1 show only,
// 2 select only, 3 add to selection) on the current layer or on every layer
// (gLastGetRealActForAllLayers), with the radius gViewSphereRadius.
// Marks the groups near the selected groups of currentControlLayer. Option 0x1 asks the
// radius first; option 0x2 uses side chains only. 0 when something was marked, else 1.
i32 DisplayGroupRadius(u32 options);
// Marks the pairs of groups of different chains in contact; 0 when something was marked.
i32 DoSelectClose2OtherChain(u8 ask);
// Marks the pairs of groups of different layers in contact; the number of pairs marked.
// ask 1 asks the radius first; the action is then that of the settings above (and of
// currentControlLayer).
i32 DoSelectClose2OtherLayer(u8 ask);
// What a proximity selection does, given rather than read from the settings: button as
// gLastGetRealButtonState, every layer or only `layer` against the others, the radius (A).
struct ProximityAction {
    i16 button;
    bool allLayers;
    f64 radius;
    i16 layer;
};
// DoSelectClose2OtherLayer with the action given: the settings are neither read nor changed.
i32 SelectClose2OtherLayer(const ProximityAction &action);
// The three searches visit only the groups a spatial index finds near enough; false makes
// them compare every pair (the plain search, for comparisons).
extern bool gProximityUsesIndex;

} // namespace ormex
