// The program's icons, drawn in code (the installation has no icon files): the tool
// palette's buttons (300 centre, 301 to 303 the motion tools and 401 to 403 the same
// selected, 304 to 312 the pick tools and 404 to 412 the same active), the coordinate-mode
// icons (250 to 252), the source-text icon (253) and the help icon (255). Canvas::PlotIcon
// draws them once DrawProgramIcon is installed (SetIconDrawProc).
#pragma once
#include "platform/canvas.h"

namespace ormex {

// Draws icon `id` aligned to the top left of r (32 x 32 buttons, 16 x 16 small icons); an
// unknown number gives a framed box.
void DrawProgramIcon(Canvas &canvas, const Rect &r, i16 id);
// Dims what is drawn in r: each pixel goes half way to the palette's grey (a disabled
// button).
void DimRect(Canvas &canvas, const Rect &r);

} // namespace ormex
