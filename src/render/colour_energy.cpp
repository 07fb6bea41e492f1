// The energy colour schemes.
#include "render/colour_energy.h"

#include <cmath>

#include "core/alerts.h"
#include "energy/energy.h"
#include "energy/energy_block.h"
#include "energy/pairpot.h"
#include "model/group_colors.h"
#include "settings/colors.h"

namespace ormex {

namespace {
// Colours groups by their pair-potential or force-field energy. Both schemes first have the
// energies computed, then fetch each layer's values with EnergyKindOf, find the lowest and
// highest, and scale every value to a position from 0 to 1 for ValueRampIndex. A layer without
// values keeps its colours and sets a flag, so that NoteUncoloured shows one message per call
// however many layers were passed over.
void NoteUncoloured() {
    ShowMessage("Some layers were not coloured because their energy was not computed", 0);
}
} // namespace

void ColorByEnergy(i16 fromLayer, i16 toLayer, u8 redraw) {
    EvaluateEmpiricalEnergy(fromLayer, toLayer, 0);
    bool noted = false;
    for (i16 l = fromLayer; l <= toLayer && l <= nbLayer; ++l) {
        if (l < 0) continue;
        const EnergyPair *e = EnergyKindOf(l, kEnergyPairPotential);
        if (!e) {
            noted = true;
            continue;
        }
        LayerRecord &L = PDB[l];
        f64 hi = -1e6, lo = 1e6;
        for (u16 g = 0; g < L.nbGroups; ++g) {
            hi = std::max<f64>(hi, e[g].smoothed);
            lo = std::min<f64>(lo, e[g].smoothed);
        }
        // The negative and positive sides are scaled separately so that zero stays in the middle.
        // With lo = -4 and hi = 2, below is -0.125 and above is 0.25: -4 gives 0, -2 gives 0.25, 1
        // gives 0.75 and 2 gives 1. The fallback of 1.0 is for a side that has no values.
        const f64 below = lo < 0 ? 0.5 / lo : 1.0;
        const f64 above = hi > 0 ? 0.5 / hi : 1.0;
        for (u16 g = 0; g < L.nbGroups; ++g) {
            const f64 v = e[g].smoothed;
            f64 x = 0.5;
            if (v < 0)
                x = 0.5 - below * v;
            else if (v > 0)
                x = 0.5 + above * v;
            SetGroupColorByKind(*L.groups[g], gControlPanelColorKind, ValueRampIndex(x));
        }
    }
    if (noted) NoteUncoloured();
    if (redraw) RedrawWindows();
}

void ColorByForceFieldEnergyWith(i16 fromLayer, i16 toLayer, u16 flags, u8 redraw) {
    for (i16 l = fromLayer; l <= toLayer && l <= nbLayer; ++l)
        if (l >= 0) DoComputeGromosEnergy(l, 0, PDB[l].nbGroups, flags | 0x4300);
    bool noted = false;
    for (i16 l = fromLayer; l <= toLayer && l <= nbLayer; ++l) {
        if (l < 0) continue;
        const EnergyPair *e = EnergyKindOf(l, kEnergyForceField);
        if (!e) {
            noted = true;
            continue;
        }
        LayerRecord &L = PDB[l];
        f64 lo = 9999.99, hi = -9999.99;
        for (u16 g = 0; g < L.nbGroups; ++g) {
            lo = std::min<f64>(lo, e[g].raw);
            hi = std::max<f64>(hi, e[g].raw);
        }
        // With lo = -50 and hi = 150 a raw energy of 0 lands at 0.25; here zero has no fixed place
        // on the ramp.
        for (u16 g = 0; g < L.nbGroups; ++g) {
            // All groups of one energy: the middle of the ramp.
            const f64 x = hi > lo ? (e[g].raw - lo) / (hi - lo) : 0.5;
            SetGroupColorByKind(*L.groups[g], gControlPanelColorKind, ValueRampIndex(x));
        }
    }
    if (noted) NoteUncoloured();
    if (redraw) RedrawWindows();
}

} // namespace ormex
