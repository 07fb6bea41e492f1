// The sequence search dialog of Edit > Find: the text searched (gFindStr), the number of
// mismatching residues tolerated (gFindNbMismatch) and whether hits are highlighted
// (gFindHighlight).
#pragma once
#include "platform/types.h"

namespace ormex {

// Dialog number (replay files answer it by number) and its items: 4 the search text, 5 the
// mismatches, 6 the highlight check box.
constexpr i16 kFindDialog = 301;
constexpr i16 kFindTextItem = 4;
constexpr i16 kFindMismatchItem = 5;
constexpr i16 kFindHighlightItem = 6;

// 0 OK (the text, at most 96 characters, is stored in upper case; a mismatch field that is
// not a number leaves the count as it was), 1 Cancel (nothing changes).
i32 DoFindDlog();

} // namespace ormex
