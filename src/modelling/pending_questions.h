// The questions about a pending mutation or bond rotation.
#pragma once
#include "platform/types.h"

namespace ormex {

// The pending mutation (gMutation) or bond rotation (gTorsion): accept or cancel? Answers
// the item hit; the tools treat 2 as cancel and any other item as accept.
i16 askIfCancelMutation();
i16 askIfCancelTorsion();
// The name-and-number field of those questions: the 3-letter name and the first 4
// characters of the residue-number text (at most 7 characters).
void NameAndNumber(const char *name, const char *resNum, char out[8]);

} // namespace ormex
