// The menus of the bar as data (ids, titles, items, command keys, submenus).
#pragma once
#include <vector>

#include "platform/types.h"

namespace ormex {

struct MenuItemSpec {
    const char *text;   // "-" is a separator
    char key = 0;       // command key (with Command), 0 none
    bool shift = false; // Command-Shift
    i16 submenu = 0;    // id of the submenu attached, 0 none
};

struct MenuSpec {
    i16 id;
    const char *title;
    const std::vector<MenuItemSpec> *items;
};

// The twelve menus in their order on the bar.
const std::vector<MenuSpec> &MenuBarSpecs();
// The submenus in their creation order.
const std::vector<MenuSpec> &SubmenuSpecs();

} // namespace ormex
