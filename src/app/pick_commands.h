// The frame's part of the atom-pick protocol: the projection the hit test uses, the
// scrolling of the control panel and the alignment window after a centring pick, the Select
// menu's two pick tools and the Build menu's H-bond tools.
#pragma once
#include "platform/types.h"

namespace ormex {

// Installs the hit test's projection and the pick handlers of codes 5, 18 and 19, and
// registers Select > "Pick on Screen..." (11), "Residues with same Color as..." (17) and
// Build > "Add H-Bond..." (11), "Remove H-Bond..." (17).
void RegisterPickMenuCommands();

// Pick tool 19: selects the groups of picked atoms, one per pick, until Esc. On entry the
// current layer (or with `control` every layer) is deselected unless addMode; without
// `control` a pick in another layer than the current one only beeps.
void DoSelectPickOnScreen(u8 addMode, u8 control);
// Pick tool 18: selects every group whose colour (in the slot of gControlPanelColorKind)
// equals the picked group's, in the current layer or (allLayers) in the layers marked in
// the layers window (every layer when none is marked); unless addMode those layers are
// deselected first. Leaves pick mode after the pick.
void DoSelectSameColor(u8 addMode, u8 allLayers);
// Scrolls the control panel (when open) so that the group is in the middle; asks for no
// redraw.
void ShowAAinControl(u16 group);

} // namespace ormex
