// The per-layer energy block and the smoothing of its per-group values.
#include "energy/energy_block.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/frame_state.h"

namespace ormex {

// Keeps per-group energies in a block made on first use, with one array per kind sized to the
// layer's group count. Writers get an array through EnsureEnergyKind, readers through
// EnergyKindOf, which refuses one whose count no longer matches; SmoothEnergy then derives
// smoothed values and a colour scale from the raw ones.
LayerEnergyBlock *EnsureEnergyBlock(i16 layer) {
    LayerRecord &L = PDB[layer];
    if (!L.energy)
        L.energy = static_cast<LayerEnergyBlock *>(std::calloc(1, sizeof(LayerEnergyBlock)));
    return L.energy;
}

EnergyPair *EnsureEnergyKind(i16 layer, u16 kind) {
    LayerEnergyBlock *b = EnsureEnergyBlock(layer);
    if (!b || kind > 3) return nullptr;
    const u16 n = PDB[layer].nbGroups;
    // A matching array is returned with its values; a changed group count discards them.
    if (b->perGroup[kind] && b->groupCount[kind] == n) return b->perGroup[kind];
    std::free(b->perGroup[kind]);
    // At least one element, as calloc of zero may answer null and look like a failure.
    b->perGroup[kind] = static_cast<EnergyPair *>(std::calloc(n > 0 ? n : 1, sizeof(EnergyPair)));
    b->groupCount[kind] = b->perGroup[kind] ? n : 0;
    return b->perGroup[kind];
}

const EnergyPair *EnergyKindOf(i16 layer, u16 kind) {
    const LayerEnergyBlock *b = PDB[layer].energy;
    if (!b || kind > 3 || !b->perGroup[kind] || b->groupCount[kind] != PDB[layer].nbGroups)
        return nullptr;
    return b->perGroup[kind];
}

void SmoothEnergy(i16 layer, u16 window) {
    LayerEnergyBlock *b = PDB[layer].energy;
    const u16 k = gDrawWhichEnergy;
    if (!b || k > 3 || !b->perGroup[k]) return;
    EnergyPair *e = b->perGroup[k];
    const i32 n = std::min<i32>(PDB[layer].nbGroups, b->groupCount[k]);
    for (i32 g = 0; g < n; ++g)
        e[g].smoothed = e[g].raw;
    const i32 w = window;
    // The window is a half width: 2 averages five raw values, and the two groups at either end
    // keep their raw value.
    for (i32 g = w; g < n - w; ++g) {
        f64 sum = 0;
        for (i32 j = g - w; j <= g + w; ++j)
            sum += e[j].raw;
        e[g].smoothed = static_cast<f32>(sum / (2 * w + 1));
    }
    f64 lo = 9999.99, hi = -9999.99;
    for (i32 g = 0; g < n; ++g) {
        lo = std::min<f64>(lo, e[g].smoothed);
        hi = std::max<f64>(hi, e[g].smoothed);
    }
    // Values from -3 to 7 give 140 / 14 = 10.
    const f64 m = std::max(std::fabs(lo), std::fabs(hi));
    // Every value 0 (or no number): no spread to scale; the scale stays finite.
    b->scale[k] = (m > 0 && std::isfinite(m)) ? static_cast<f32>(140.0 / (2 * m)) : 1.0f;
}

} // namespace ormex
