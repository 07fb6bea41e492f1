// Ligand superposition as the "#MATCHHET" lists use it.
#pragma once
#include "platform/types.h"

namespace ormex {

// Pairs the atoms of two hetero groups as they lie; with show 1 writes
// "atmcnt=%3d @rms=%5.2f (sameatm_match=%d)" into the message strip. pairs and pairList
// may be null.
void EvaluateHetSuperposition(i16 layerA, u16 groupA, i16 layerB, u16 groupB, void *pairs,
                              void *pairList, u32 *count, f32 *rms, u32 *sameElement, u32 show);

} // namespace ormex
