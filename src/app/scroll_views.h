// Bringing a group into view in the side windows that list groups: the control panel's
// list and the alignment window's columns. Only the scroll bars change; the caller asks for
// the redraw.
#pragma once
#include "platform/types.h"

namespace ormex {

// When the alignment window is open and the group exists in the layer: its horizontal bar
// goes to the group's alignment column less half the window's visible columns.
void ScrollAlignmentToGroup(i16 layer, u16 group);
// When the control panel is open and the layer has more groups than the panel shows lines:
// its vertical bar goes to the group less half the visible lines.
void ScrollControlPanelTo(i16 layer, u16 group);

} // namespace ormex
