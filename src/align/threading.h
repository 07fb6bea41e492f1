// What the alignment keeps for the modelling target: the saved copy of all columns, the
// lookup of a layer's residue at a column, the threading of the target onto the reference
// and the link of the chains of a multimer.
#pragma once
#include "platform/types.h"

namespace ormex {

// Every group's column and every layer's alignment length, kept by SaveOldAlignPos.
extern u16 saveAlignPos[128];
void SaveOldAlignPos();
void RestoreOldAlignPos();
// The group of the layer at the column, searched from the layer's first group, with its
// three-character residue name (name: 4 bytes); 0xFFFF when none.
u16 FindAAInQuery(i16 layer, i32 column, char *name);

// Threads the model layer onto the reference (the template's backbone for every target
// residue that faces one).
void ThreadRefOntoQuery(i16 ref, i16 model);
// Aligns every further chain of the raw-sequence layer and of the reference like the first;
// 0 done, 1 refused.
u32 MultimerLink();

} // namespace ormex
