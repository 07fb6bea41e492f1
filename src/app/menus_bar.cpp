// Building the menu bar from its tables, the dispatch of menu choices and the text dump of
// the bar.
#include <cstdio>
#include <functional>

#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/menus_table.h"
#include "app/menustate_table.h"
#include "app/recent.h"
#include "platform/platform.h"

namespace ormex {

namespace {

// Turns the menu tables into platform menus, routes menu choices to command handlers and prints
// the bar as text. BuildMenuBar creates the menus, links submenus to their parent items, then lets
// ApplyCommandMask disable what has no command. The platform's menus, found by id through
// GetMenuHandle, are the state these steps share. A choice comes back as the same id and 1-based
// item position, so the order of the tables decides which handler runs.
MenuRef MakeMenu(const MenuSpec &spec) {
    MenuRef m = NewMenu(spec.id, spec.title);
    for (const MenuItemSpec &item : *spec.items) {
        const i16 n = AppendMenuItem(m, item.text);
        if (item.key) SetMenuItemCommandKey(m, n, item.key, item.shift ? kShiftKey : 0);
    }
    return m;
}

// Counts separators too, so that n matches the position MakeMenu got when it appended the item.
void Attach(const MenuSpec &spec) {
    MenuRef m = GetMenuHandle(spec.id);
    i16 n = 0;
    for (const MenuItemSpec &item : *spec.items) {
        ++n;
        if (item.submenu && GetMenuHandle(item.submenu))
            SetMenuItemHierarchicalID(m, n, item.submenu);
    }
}

void DumpMenu(std::string &out, MenuRef m, int depth) {
    const std::string indent(static_cast<std::size_t>(depth) * 4, ' ');
    char line[512];
    std::snprintf(line, sizeof line, "%smenu %d \"%s\"%s\n", indent.c_str(), m->id,
                  m->title.c_str(), m->enabled ? "" : " disabled");
    out += line;
    for (i16 i = 1; i <= CountMenuItems(m); ++i) {
        const MenuItem &it = m->items[static_cast<std::size_t>(i - 1)];
        std::string key;
        if (it.cmdKey)
            key = std::string(" key=Cmd-") + ((it.cmdModifiers & kShiftKey) ? "Shift-" : "") +
                  it.cmdKey;
        std::snprintf(line, sizeof line, "%s  %2d \"%s\"%s%s%s\n", indent.c_str(), i,
                      it.text.c_str(), key.c_str(), it.enabled ? "" : " disabled",
                      it.checked ? " checked" : "");
        out += line;
        if (it.submenu)
            if (MenuRef sub = GetMenuHandle(it.submenu)) DumpMenu(out, sub, depth + 1);
    }
}

} // namespace

void BuildMenuBar() {
    // Must precede the mask below, which looks up the registered commands to decide what stays
    // enabled.
    RegisterFrameMenuCommands();
    for (const MenuSpec &spec : MenuBarSpecs())
        InsertMenu(MakeMenu(spec), 0);
    for (const MenuSpec &spec : SubmenuSpecs())
        InsertMenu(MakeMenu(spec), -1);
    // Attach skips a submenu id that has no menu yet, so linking waits until both tables have been
    // created.
    for (const MenuSpec &spec : MenuBarSpecs())
        Attach(spec);
    for (const MenuSpec &spec : SubmenuSpecs())
        Attach(spec);
    UpdateRecentFilesNames();
    for (MenuRef m : GetMenuBar())
        ApplyCommandMask(m);
    DrawMenuBar();
}

void ApplyCommandMask(MenuRef menu) {
    if (!menu) return;
    for (i16 i = 1; i <= CountMenuItems(menu); ++i) {
        const MenuItem &it = menu->items[static_cast<std::size_t>(i - 1)];
        // An item that carries a submenu can be chosen while one of the submenu's items can;
        // the submenu's items are masked one by one.
        if (it.submenu) ApplyCommandMask(GetMenuHandle(it.submenu));
        bool available = MenuItemHasCommand(menu->id, i);
        // Recent-file items depend on their slot, counted from 0, and not on a registered command.
        if (menu->id == kMenuFile && i >= kFileFirstRecent && i < kFileFirstRecent + kRecentShown)
            available = RecentSlotHoldsFile(i - kFileFirstRecent);
        // The mask only disables; enabling items again is left to UpdateMenus, which applies this
        // mask last.
        if (!available) DisableMenuItem(menu, i);
    }
}

u32 DoMenuCommand(u32 menuResult) {
    // The high half is the menu id and the low half the item: 0x00810016 gives menu 129 (File),
    // item 22 (Quit).
    const i16 menu = static_cast<i16>(menuResult >> 16);
    const i16 item = static_cast<i16>(menuResult & 0xFFFF);
    MenuRef m = GetMenuHandle(menu);
    if (!m || item < 1) return 0;
    if (!IsMenuItemEnabled(m, item) || !m->enabled) {
        HiliteMenu(0);
        return 1; // a disabled item cannot be chosen
    }
    // An enabled item without a command runs nothing, yet still returns 1; 0 means an unknown menu
    // or no item.
    if (const MenuCommand *c = FindMenuCommand(menu, item)) c->handler(static_cast<u16>(item));
    HiliteMenu(0);
    return 1;
}

std::string DumpMenuBar() {
    std::string out;
    for (MenuRef m : GetMenuBar())
        DumpMenu(out, m, 0);
    return out;
}

} // namespace ormex
