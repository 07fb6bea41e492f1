// The empirical mean-force pair potential between amino-acid types (threading energy),
// read from a file of _stuff_ ("default.PP").
#pragma once
#include "platform/types.h"

namespace ormex {

constexpr u32 kPairPotentialClasses = 50;

struct PairPotentialTable {
    f32 energy[26][26][kPairPotentialClasses];
    char name[32];
};

constexpr u16 kPairPotentialSlots = 8;
extern PairPotentialTable *EmpPP[kPairPotentialSlots];

// Header values of the loaded file.
extern u16 gMinTopologicalLevel;
extern u16 gMaxTopologicalLevel;
extern f32 gDistClassIntervall;
extern f32 gPoolInfDistInMin;
extern f32 gPoolSupDistInMax;

// Loads a table into a slot; an empty name becomes "default.PP" (written into name, which
// must hold 32 characters). 0 loaded, 1 failed with a note (the slot stays empty).
u32 LoadPairPotential(char *name, u16 slot);
// Kind 0 of the energy block for every layer of [firstLayer, lastLayer]; 0 done, 1 failure.
u32 EvaluateEmpiricalEnergy(i16 firstLayer, i16 lastLayer, u16 table);
// The number of distance classes of the loaded header (0 when the header is unusable).
u32 PairPotentialClassCount();
// The class of a distance d (Å) of a facing pair.
u32 PairPotentialClass(f64 d);

} // namespace ormex
