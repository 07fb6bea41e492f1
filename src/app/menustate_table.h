// Menu state: which items can be chosen and which carry a check mark, computed from the
// program's state. ComputeMenuState is the pure rule table; UpdateMenus (app/menus.h)
// gathers the state, applies the table and keeps items without a command disabled.
#pragma once
#include <vector>

#include "platform/types.h"

namespace ormex {

struct MenuConditions {
    i16 lastLayer = -1; // nbLayer
    bool layer0HasGroups = false;
    bool graphic = false;      // graphic window open
    bool alignment = false;    // alignment window open
    bool ramachandran = false; // Ramachandran window open
    bool plot = false;         // plot window open
    u32 textFiles = 0;         // text windows open
    u16 nbMaps = 0;            // nbEmap
    bool surface = false;      // the current layer has a molecular surface
    bool rawLayer = false;     // some layer is a raw-sequence layer
    bool moved = false;        // the current layer carries a fitted move
    bool undo = false, redo = false;
    bool findText = false; // gFindStr not empty
    bool reconstructedAA = false;
    bool userLabels = false;         // the current layer has user labels
    bool views = false;              // the current layer has saved views
    i16 labelKind = 0;               // gLabelDisplayKind
    i16 viewDir = 0;                 // CurViewDir
    bool linkToolAndGraphic = false; // gLinkToolAndGraphicWind
};

struct MenuItemState {
    i16 menu;
    i16 item; // 0: the whole menu
    bool enabled;
    i8 check = -1; // -1 untouched, 0 no mark, 1 mark
};

// The states of the items the menu-state pass sets, in the order it sets them.
std::vector<MenuItemState> ComputeMenuState(const MenuConditions &c);
// The present state of the program.
MenuConditions CurrentMenuConditions();
// Enables the item when enable is non-zero, else disables it (unless its command is not
// available yet: such items stay disabled).
void XAbleMenu(i16 menu, i16 item, u8 enable);
// Whether a subsystem registered a command for the item (app/menu_commands.h) and its
// enabled rule, if any, allows it now; items without one stay disabled.
bool MenuItemHasCommand(i16 menu, i16 item);

} // namespace ormex
