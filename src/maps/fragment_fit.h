// The threaded fragments of a "#FRAGMENTS" list: the fragment the list was made for and
// applying one candidate line to it.
#pragma once
#include "platform/types.h"

namespace ormex {

// First residue and length of the fragment ("%ld %ld" from character 12 of the list's
// first line); the length is also the cut column of the loop lists' windows.
extern u32 gFragFitFrom;
extern u32 gFragFitLength;
// Applies one candidate line to the fragment gFragFitFrom .. + gFragFitLength - 1 of the layer.
void ShowFragmentFit(u16 layer, char *line);

} // namespace ormex
