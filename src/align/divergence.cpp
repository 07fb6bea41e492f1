// The divergence of the layers into the B-factors.
#include "align/divergence.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "core/alerts.h"
#include "core/frame_state.h"
#include "model/records.h"

namespace ormex {

namespace {

constexpr const char *kMismatch = "Cannot color by divergence: All layers must have exactly the "
                                  "same number of residues, and all residues must "
                                  "have the same number of atoms.";

// Applied before the cast to u16, because converting a floating value outside the range of the
// target type is undefined.
constexpr f64 kLargestBfactor = 65535;

} // namespace

u16 DoLayerDivergence() {
    // nbLayer is the highest layer index, not a count: at 1 there are two layers, the fewest for
    // which the division by layers - 1 below has a divisor above zero.
    if (nbLayer < 1) return 1;
    const i16 current = currentControlLayer;
    if (current < 0 || current > nbLayer || current >= kMaxLayers || !PDB[current].groups) {
        ShowMessage(
            "Choose the layer to compare in the control panel first: no layer is shown there.", 0);
        return 1;
    }
    const i16 last = static_cast<i16>(std::min<i32>(nbLayer, kMaxLayers - 1));
    const LayerRecord &C = PDB[current];
    // Group counts are compared for all layers before anything is written; atom counts are
    // compared only as each group is reached.
    for (i16 l = 0; l <= last; ++l)
        if (!PDB[l].groups || PDB[l].nbGroups != C.nbGroups) {
            ShowMessage(kMismatch, 0);
            return 1;
        }
    // Runs before the atom counts are compared, so a refusal there leaves the chosen layer with 0
    // from the mismatching group on.
    for (u32 g = 0; g < C.nbGroups; ++g)
        for (u32 s = 0; s < C.groups[g]->atomCount; ++s)
            C.atoms[g][s].bfactor = 0;
    u32 slots = 4;
    for (u32 g = 0; g < C.nbGroups; ++g)
        slots = std::max<u32>(slots, C.groups[g]->atomCount);
    // Sized once for the largest group and reused: mean holds x, y, z for each slot, sum one value
    // for each slot.
    std::vector<f64> mean, sum;
    try {
        mean.resize(3 * slots);
        sum.resize(slots);
    } catch (const std::bad_alloc &) {
        ShowMessage("not enough memory", 0);
        return 1;
    }
    const f64 layers = last + 1;
    for (u32 g = 0; g < C.nbGroups; ++g) {
        const u32 n = C.groups[g]->atomCount;
        for (u32 s = 0; s < n; ++s) {
            // The mean starts from the chosen layer's own position, which is why the loop over the
            // layers skips that layer: each one is then counted once.
            for (int k = 0; k < 3; ++k)
                mean[3 * s + k] = C.groups[g]->coords()[s][k];
            sum[s] = 0;
        }
        for (i16 l = 0; l <= last; ++l) {
            if (l == current) continue;
            const GroupRecord *G = PDB[l].groups[g];
            if (G->atomCount != n) {
                ShowMessage(kMismatch, 0);
                return 1;
            }
            for (u32 s = 0; s < n; ++s)
                for (int k = 0; k < 3; ++k)
                    mean[3 * s + k] += G->coords()[s][k];
        }
        for (u32 s = 0; s < 3 * n; ++s)
            mean[s] /= layers;
        // The chosen layer is not skipped here, since its distance to the mean belongs to the sum
        // too.
        for (i16 l = 0; l <= last; ++l) {
            const GroupRecord *G = PDB[l].groups[g];
            for (u32 s = 0; s < n; ++s)
                for (int k = 0; k < 3; ++k) {
                    const f64 d = G->coords()[s][k] - mean[3 * s + k];
                    sum[s] += d * d;
                }
        }
        for (u32 s = 0; s < n; ++s) {
            // Hundredths of an angstrom in a 16-bit field: a spread beyond 655 A is written as the
            // largest value the field holds.
            const f64 spread = std::sqrt(sum[s] / (layers - 1)) * 100;
            const u16 stored = static_cast<u16>(std::min(std::trunc(spread), kLargestBfactor));
            for (i16 l = 0; l <= last; ++l)
                PDB[l].atoms[g][s].bfactor = stored;
        }
    }
    return 0;
}

} // namespace ormex
