// Bounding box of a layer.
#include "model/bbox.h"

#include "model/records.h"

namespace ormex {

// Turns the atom coordinates of a layer into its stored box, and lists layers by their mark.
// RecomputeBBox gathers the extremes and hands them to CreateBoundingBox, which writes the eight
// corners; corners 0 and 1 are the opposite ends, maximum and minimum. The layer lists are built
// afresh from the flags at each call.
void CreateBoundingBox(i16 layer, f64 minX, f64 minY, f64 minZ, f64 maxX, f64 maxY, f64 maxZ) {
    const f64 corners[8][3] = {
        {maxX, maxY, maxZ}, {minX, minY, minZ}, {minX, minY, maxZ}, {minX, maxY, minZ},
        {maxX, minY, minZ}, {minX, maxY, maxZ}, {maxX, minY, maxZ}, {maxX, maxY, minZ},
    };
    for (int c = 0; c < 8; ++c)
        for (int k = 0; k < 3; ++k)
            PDB[layer].bbox[c][k] = corners[c][k];
}

void RecomputeBBox(i16 layer) {
    // The start values are reversed so that the first defined atom replaces both. A layer without
    // one stores them as they are, minimum 1e7 above maximum -1e7.
    f64 lo[3] = {1e7, 1e7, 1e7};
    f64 hi[3] = {-1e7, -1e7, -1e7};
    const LayerRecord &L = PDB[layer];
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        const GroupRecord *gr = L.groups[g];
        if (!gr) continue;
        for (u16 s = 0; s < gr->atomCount; ++s) {
            const f64 *p = gr->coords()[s];
            if (IsUndefinedCoord(p)) continue;
            for (int k = 0; k < 3; ++k) {
                if (p[k] < lo[k]) lo[k] = p[k];
                if (p[k] > hi[k]) hi[k] = p[k];
            }
        }
    }
    CreateBoundingBox(layer, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
}

i32 CountLayerInfoSelectedLayers() {
    return static_cast<i32>(TickedLayers().size());
}

std::vector<i16> TickedLayers() {
    std::vector<i16> ticked;
    // nbLayer is the highest layer index, not a count: 2 means layers 0, 1 and 2.
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
        if (PDB[l].flags & kLayerMarked) ticked.push_back(l);
    return ticked;
}

std::vector<i16> TickedOrEveryLayer() {
    std::vector<i16> layers = TickedLayers();
    if (layers.empty())
        for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
            layers.push_back(l);
    return layers;
}

} // namespace ormex
