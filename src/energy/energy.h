// The per-layer energy block and the per-atom force-field fields that layer teardown frees
// or clears.
// Minimal version until the full implementation lands.
#pragma once
#include "platform/types.h"

namespace ormex {

struct EnergyPair {
    f32 raw;
    f32 smoothed;
};

// Per energy kind k (0 pair potential, 1 force field, 2 closest rotamer, 3 unused).
struct LayerEnergyBlock {
    EnergyPair* perGroup[4];  // one pair per group; null when never computed (heap blocks)
    f32 total[4];
    f32 scale[4];
};

// Frees the exclusion list of every AtomRecord (slots and extra hydrogens) of the layer.
void DestroyExclusionLists(i16 layer);
// Clears exclusion pointer, force, charge and atom type of the first n records of a group.
void NilAtomType(i16 layer, u16 group, u16 n);
// Frees the loaded pair-potential tables (EmpPP) and nulls their pointers.
void DisposePairPotentials();

} // namespace ormex
