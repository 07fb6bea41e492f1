// The per-layer energy block: per energy kind (0 pair potential, 1 force field, 2 closest
// rotamer) a {raw, smoothed} pair per group, a layer total and a colour scale.
#pragma once
#include "model/records.h"

namespace ormex {

constexpr u16 kEnergyPairPotential = 0;
constexpr u16 kEnergyForceField = 1;
constexpr u16 kEnergyRotamer = 2;

// The layer's block, created zero-filled when absent; null when memory is short.
LayerEnergyBlock *EnsureEnergyBlock(i16 layer);
// The per-group array of a kind for the layer's present group count (made, or made again
// zero-filled when the group count changed); null when memory is short.
EnergyPair *EnsureEnergyKind(i16 layer, u16 kind);
// The per-group array of a kind when it exists for the present group count, else null.
const EnergyPair *EnergyKindOf(i16 layer, u16 kind);
// Smooths kind gDrawWhichEnergy over a window of groups and sets its colour scale
// 140 / (2 max(|lo|, |hi|)) (1 when every value is 0).
void SmoothEnergy(i16 layer, u16 window);

} // namespace ormex
