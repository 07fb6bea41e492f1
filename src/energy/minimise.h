// Steepest-descent minimisation of a layer's force-field energy.
#pragma once
#include "platform/types.h"

namespace ormex {

// Length of the whole displacement vector of the next step (Å): 0.1 at the start of a run,
// x 1.2 (at most 0.5) after a step that lowered the energy, halved after one that did not.
extern f64 displacmentStep;
// Steps made; callers reset it before a run.
extern u32 gNbMinimStepsDone;

// Why the last run stopped.
enum class MinimStop { Steps, Force, DeltaE, Cancel, NoForce, NotPrepared };
extern MinimStop gLastMinimStop;

// Moves the atoms of the moving groups (the selected ones, or all with gGromosHarmWhat
// set) along their forces for nSteps steps; returns the energy after the last step (after
// the first evaluation for 0 steps), 0 when the layer cannot be prepared.
f32 SteepestDescent(i16 layer, u32 nSteps);

} // namespace ormex
