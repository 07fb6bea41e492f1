// The Select menu (with its Group Kind, Group Property and Secondary Structure submenus) and
// the Color menu (with its "Color by" and Custom Scale submenus).
#pragma once
#include <vector>

#include "platform/types.h"

namespace ormex {

constexpr i16 kMenuGroupKind = 41;
constexpr i16 kMenuGroupProperty = 144;
constexpr i16 kMenuSelectSS = 143;
constexpr i16 kMenuColorBy = 8100;
constexpr i16 kMenuCustomScale = 182;
// The file kind of the selection files in the file dialogs.
constexpr u16 kSelectionFileKind = 18;

// Registers every item of both menus this build serves, the radius dialog, and the builder
// of the Custom Scale submenu.
void RegisterSelectColorMenuCommands();
void RegisterSelectMenuCommands();
void RegisterColorMenuCommands();

// The handlers (item numbers of the menus).
void DoSelectMenu(u16 item);
void DoSelectGroupKindSubMenu(u16 item);
void DoSelectPropertySubMenu(u16 item);
void DoSelectSSSubMenu(u16 item);
void DoColorMenu(u16 item);
void DoColorWhatMenu(u16 item);
void DoColorCustomSubMenu(u16 item);
// Builds the Custom Scale submenu from "customcolor.txt" of usrstuff and attaches it to
// Color item 7: "Update Custom Colors List", "-", then one item per scheme.
void DoCreateColorCustomSubMenu();

// Selects the shown groups of the layers (within the slab when it is on): the CA of an amino
// acid, atom slot 10 of a nucleotide, any atom of a hetero group.
void DoMenuSelectVis(i16 fromLayer, i16 toLayer);
// Layer scope of the Select menu: with Shift the layers ticked in the layers window, else
// the current layer.
std::vector<i16> SelectMenuScope(u16 modifiers);

} // namespace ormex
