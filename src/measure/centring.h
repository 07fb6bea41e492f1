// Centring the view on one group: what the control panel, the alignment window, the
// Ramachandran plot, text-window links and the keyboard's group search use.
#pragma once
#include "platform/types.h"

namespace ormex {

// Centres the view on atom `atom` of a group (its only atom when the group has one slot):
// the group is shown (and selected when selectIt), the layer's other groups are deselected
// when deselectOthers, the centring target becomes (layer, group, atom), the view before is
// kept for undo (code 4) and the slab goes back around the new centre. Sets no redraw bit.
// A group index outside the layer, or an atom without a defined position, does nothing.
void CenterGroup(u16 group, i16 layer, u16 atom, u8 deselectOthers, u8 selectIt);

} // namespace ormex
