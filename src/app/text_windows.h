// The text windows: files shown as text, with their clickable result lines.
#pragma once
#include "platform/types.h"

namespace ormex {

// Text window of a slot; step: lines scrolled since the last drawing (0: the whole window).
void DisplayText(u16 slot, i32 step);
// Closes text window slot (file, buffers, window).
void CloseTextFile(u16 slot);
// A click in a text window; answers non-zero while the click loop must go on.
i32 DoTextWindClick(u16 slot, i16 h, i16 v, u32 flags);
// Opens the current layer as text in a text window.
void OpenCurLayerAsTextFile();
// Closes every text window of kind 3 or 4 (the loop lists) with CloseTextFile.
void CloseLoopTextWindows();

} // namespace ormex
