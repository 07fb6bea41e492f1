// Saved user selections: in memory in the 16 user-selection bits of every group, or in a
// selection file ("#ORMEX_SELECTION") that lists the selected group indices of one layer and
// is accepted back only by a layer with the same number of groups.
#pragma once
#include <string>

#include "platform/types.h"

namespace ormex {

// For every group of the layer: user-selection bit n := the selection bit.
void SaveUserSelection(i16 layer, u16 n);
// For every group: the selection bit := user-selection bit n.
void RestoreUserSelection(i16 layer, u16 n);

// The text of the selection file of the layer.
std::string SelectionFileText(i16 layer);
// Writes the selection file of the layer through a temporary file that replaces path only
// when it was written whole. 0 on success; 1 (after the message "Cannot create file") when
// it could not be written, the old file kept. n is not used (the file carries the current
// selection).
u32 SaveUserSelectionToFile(i16 layer, u16 n, const char *path);
// Replaces the layer's selection by the one in the file: 0 on success, 1 (selection
// untouched) for a missing file, a wrong first line, or a group count that is not exactly
// the layer's. n is not used.
u32 RestoreUserSelectionFromFile(u16 layer, u16 n, const char *path);

} // namespace ormex
