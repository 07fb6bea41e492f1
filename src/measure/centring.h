// Centring the view on one atom of a group, as the measuring tools and the windows that
// point at a residue (the Ramachandran plot) ask for it.
#pragma once
#include "platform/types.h"

namespace ormex {

// Centres the view on atom slot `atom` of the group (its only atom when it has one), shows
// the group (and selects it when `select`), deselects the layer's other groups when
// `deselectOthers`, sets curCenterLayer and curCenterGroup and records undo code 4.
void CenterGroup(u16 group, i16 layer, u16 atom, u8 deselectOthers, u8 select);

} // namespace ormex
