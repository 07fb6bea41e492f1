// Steepest descent with an adaptive step along the force-field forces.
#include "energy/minimise.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/alerts.h"
#include "core/progress.h"
#include "core/reset.h"
#include "energy/assembly.h"
#include "energy/energy.h"
#include "energy/energy_params.h"
#include "energy/nonbonded.h"
#include "energy/polar_h.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

f64 displacmentStep = 0.1;
u32 gNbMinimStepsDone = 0;
MinimStop gLastMinimStop = MinimStop::Steps;

namespace {

bool Moves(const GroupRecord *G) {
    return gGromosHarmWhat != 0 || (G->flags & kGroupSelected);
}

struct ForceSize {
    f64 norm = 0; // square root of the sum of the squared forces
    f64 max2 = 0; // largest squared force
};

ForceSize MeasureForces(const LayerRecord &L) {
    ForceSize s;
    f64 sum = 0;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!Moves(G)) continue;
        const u32 n = AtomsOf(*G);
        for (u32 a = 0; a < n; ++a) {
            const f64 *f = L.atoms[g][a].force;
            const f64 f2 = f[0] * f[0] + f[1] * f[1] + f[2] * f[2];
            sum += f2;
            s.max2 = std::max(s.max2, f2);
        }
    }
    s.norm = std::sqrt(sum);
    return s;
}

void Displace(LayerRecord &L, f64 factor, bool holdCA) {
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        const u32 n = AtomsOf(*G);
        const bool moves = Moves(G);
        for (u32 a = 0; a < n; ++a) {
            f64 *f = L.atoms[g][a].force;
            f64 *x = G->coords()[a];
            const bool held = holdCA && a == 1 && IsAminoAcidKind(G->kind);
            if (moves && !held && !IsUndefinedCoord(x))
                for (int c = 0; c < 3; ++c)
                    x[c] += factor * f[c];
            f[0] = f[1] = f[2] = 0;
        }
    }
}

// The coordinates of the atom slots of the moving groups, in order: a step whose evaluation
// was stopped is put back with them.
std::vector<f64> MovingPositions(const LayerRecord &L) {
    std::vector<f64> kept;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!Moves(G)) continue;
        const u32 n = AtomsOf(*G);
        for (u32 a = 0; a < n; ++a)
            kept.insert(kept.end(), G->coords()[a], G->coords()[a] + 3);
    }
    return kept;
}

void PutBack(LayerRecord &L, const std::vector<f64> &kept) {
    std::size_t i = 0;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        if (!Moves(G)) continue;
        const u32 n = AtomsOf(*G);
        for (u32 a = 0; a < n; ++a, i += 3)
            std::copy(kept.begin() + static_cast<std::ptrdiff_t>(i),
                      kept.begin() + static_cast<std::ptrdiff_t>(i + 3), G->coords()[a]);
    }
}

} // namespace

f32 SteepestDescent(i16 layer, u32 nSteps) {
    LongJob job(32);
    if (DoPrepareForEnergyComputation(layer) != 0) {
        gLastMinimStop = MinimStop::NotPrepared;
        return 0.0f;
    }
    LayerRecord &L = PDB[layer];
    const u16 flags = gLocalEnergyMinimizationFlags;
    if ((flags & kEnergyNonBonded) && !EnsureNonBondedParams()) {
        gLastMinimStop = MinimStop::NotPrepared;
        return 0.0f;
    }
    // The report is written once, at the end; the steps only need the energy and forces.
    const u16 stepFlags = flags & ~(kEnergyShow | kEnergyReport);
    // The non-bonded pass (parameter tables, atom list, neighbour grid) is kept across the
    // steps: only the coordinates change between them.
    std::unique_ptr<NonBondedPass> kept;
    f32 E = DoComputeGromosEnergy(layer, 0, L.nbGroups, stepFlags | kEnergyPrepare, &kept);
    gLastMinimStop = EnergyEvaluationStopped() ? MinimStop::Cancel : MinimStop::Steps;
    const bool holdCA = (flags & kEnergyRestrainCAOnly) != 0;
    // A stop (Esc, a quit signal) heard inside a step's evaluation puts the step back: the
    // run ends on the last finished step, its coordinates and its energy.
    for (u32 k = 0; k < nSteps && gLastMinimStop != MinimStop::Cancel;) {
        const ForceSize fs = MeasureForces(L);
        if (!(fs.norm > 0) || !std::isfinite(fs.norm)) {
            // No direction to move in: nothing moves and the run ends here.
            gLastMinimStop = MinimStop::NoForce;
            break;
        }
        const std::vector<f64> before = MovingPositions(L);
        Displace(L, displacmentStep / fs.norm, holdCA);
        const f32 Enew = DoComputeGromosEnergy(layer, 0, L.nbGroups, stepFlags, &kept);
        if (EnergyEvaluationStopped()) {
            PutBack(L, before);
            gLastMinimStop = MinimStop::Cancel;
            break;
        }
        ++gNbMinimStepsDone;
        bool stop = false;
        if (Enew < E) {
            displacmentStep = std::min(1.2 * displacmentStep, 0.5);
            if (gMinimStopOnForce && fs.max2 < gMaxForceMinimStop * gMaxForceMinimStop) {
                ShowMessageCode(
                    "Note: Forces acting on atoms are all below the threshold you set at step ",
                    static_cast<i32>(k), 0);
                gLastMinimStop = MinimStop::Force;
                stop = true;
            } else if (gMinimStopOnDeltaE && E - Enew < gDeltaEnergyMinimStop) {
                ShowMessageCode("Note: delta E is now below the threshold you set at step ",
                                static_cast<i32>(k), 0);
                gLastMinimStop = MinimStop::DeltaE;
                stop = true;
            }
        } else {
            displacmentStep /= 2;
        }
        E = Enew;
        if (stop) break;
        if (job.Cancelled(nSteps, k)) {
            gLastMinimStop = MinimStop::Cancel;
            break;
        }
        ++k;
    }
    job.End();
    // A stopped run is not evaluated again: it answers the last finished step's energy.
    if ((flags & kEnergyReport) && gLastMinimStop != MinimStop::Cancel)
        E = DoComputeGromosEnergy(layer, 0, L.nbGroups, flags, &kept);
    u32 count = 0;
    for (u16 g = 0; g < L.nbGroups; ++g)
        CopyPolarHydrogenIntoHtable(layer, g, &count, L.nbHydrogens);
    return E;
}

namespace {
void ResetMinimiser() {
    displacmentStep = 0.1;
    gNbMinimStepsDone = 0;
    gLastMinimStop = MinimStop::Steps;
}
GlobalResetRegistrar gMinimiserReset(&ResetMinimiser);
} // namespace

} // namespace ormex
