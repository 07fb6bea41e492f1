// The menu model: menus with numbered items that the program builds and changes, and
// the lookup of command keys. Back ends show the model (MenuBarChanged) and report
// choices as (menu id, item).
#include <algorithm>
#include <cctype>

#include "platform/backend.h"

namespace ormex {

// Keeps the program's menus and finds the item that a command key stands for. AllMenus owns the
// menus, while the bar and submenu lists only point to them, so a menu has to leave those lists
// before it is destroyed. Functions that are given a menu look for it in AllMenus before using it.
// Changes to items are followed by a notice to the back end, and MenuKey searches the menus in the
// bar and the submenus their items name.
std::vector<MenuRef> &MenuBarList() {
    static auto *bar = new std::vector<MenuRef>();
    return *bar;
}

std::vector<std::unique_ptr<Menu>> &AllMenus() {
    static auto *all = new std::vector<std::unique_ptr<Menu>>();
    return *all;
}

namespace {

std::vector<MenuRef> &SubmenuList() {
    static auto *subs = new std::vector<MenuRef>();
    return *subs;
}

// Compares addresses without reading through menu, so null or a pointer missing from the list can
// be passed.
bool Valid(MenuRef menu) {
    for (auto &m : AllMenus())
        if (m.get() == menu) return true;
    return false;
}

// Item numbers start at 1. The pointer leads into menu->items and holds only until an item is
// added or removed.
MenuItem *ItemOf(MenuRef menu, i16 item) {
    if (!Valid(menu) || item < 1 || item > static_cast<i16>(menu->items.size())) return nullptr;
    return &menu->items[item - 1];
}

bool Changed() {
    Backend().MenuBarChanged();
    return true;
}

void RemoveFromLists(MenuRef menu) {
    auto &bar = MenuBarList();
    bar.erase(std::remove(bar.begin(), bar.end(), menu), bar.end());
    auto &subs = SubmenuList();
    subs.erase(std::remove(subs.begin(), subs.end(), menu), subs.end());
}

} // namespace

// Keeps ids unique: a menu that already has this id is destroyed, and pointers to it become
// invalid. The new menu is in neither list until InsertMenu is called.
MenuRef NewMenu(i16 id, const std::string &title) {
    auto &all = AllMenus();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if ((*it)->id == id) {
            RemoveFromLists(it->get());
            all.erase(it);
            break;
        }
    }
    auto m = std::make_unique<Menu>();
    m->id = id;
    m->title = title;
    MenuRef ref = m.get();
    all.push_back(std::move(m));
    return ref;
}

// The menu is taken out first, so inserting it again moves it. A beforeId of -1 makes it a
// submenu, and 0 or an id not in the bar puts it last. With ids 1, 2 and 3 in the bar, inserting 3
// before 2 gives 1, 3, 2.
void InsertMenu(MenuRef menu, i16 beforeId) {
    if (!Valid(menu)) return;
    RemoveFromLists(menu);
    if (beforeId == -1) {
        SubmenuList().push_back(menu);
    } else {
        auto &bar = MenuBarList();
        auto it = std::find_if(bar.begin(), bar.end(),
                               [beforeId](MenuRef m) { return m->id == beforeId; });
        if (beforeId == 0) it = bar.end();
        bar.insert(it, menu);
    }
    Changed();
}

void DeleteMenu(i16 id) {
    auto &all = AllMenus();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if ((*it)->id == id) {
            RemoveFromLists(it->get());
            all.erase(it);
            Changed();
            return;
        }
    }
}

MenuRef GetMenuHandle(i16 id) {
    for (auto &m : AllMenus())
        if (m->id == id) return m.get();
    return nullptr;
}

std::vector<MenuRef> GetMenuBar() {
    return MenuBarList();
}

i16 AppendMenuItem(MenuRef menu, const std::string &text) {
    if (!Valid(menu)) return 0;
    MenuItem item;
    item.text = text;
    if (item.separator()) item.enabled = false;
    menu->items.push_back(item);
    Changed();
    return static_cast<i16>(menu->items.size());
}

i16 InsertMenuItem(MenuRef menu, const std::string &text, i16 afterItem) {
    if (!Valid(menu)) return 0;
    // 0 puts the item first and a number past the end puts it last. With three items, an afterItem
    // of 1 inserts at index 1 and returns 2, and the old items 2 and 3 become 3 and 4.
    afterItem = std::clamp<i16>(afterItem, 0, static_cast<i16>(menu->items.size()));
    MenuItem item;
    item.text = text;
    if (item.separator()) item.enabled = false;
    menu->items.insert(menu->items.begin() + afterItem, item);
    Changed();
    return afterItem + 1;
}

void DeleteMenuItem(MenuRef menu, i16 item) {
    if (!ItemOf(menu, item)) return;
    menu->items.erase(menu->items.begin() + (item - 1));
    Changed();
}

i16 CountMenuItems(MenuRef menu) {
    return Valid(menu) ? static_cast<i16>(menu->items.size()) : 0;
}

void SetMenuItemText(MenuRef menu, i16 item, const std::string &text) {
    if (MenuItem *it = ItemOf(menu, item)) {
        if (it->text == text) return;
        it->text = text;
        Changed();
    }
}

std::string GetMenuItemText(MenuRef menu, i16 item) {
    MenuItem *it = ItemOf(menu, item);
    return it ? it->text : std::string();
}

static void SetEnabled(MenuRef menu, i16 item, bool on) {
    if (!Valid(menu)) return;
    // Item 0 is the menu itself. Its flag is separate from those of the items, so enabling the
    // menu again brings back each item's own state.
    if (item == 0) {
        if (menu->enabled == on) return;
        menu->enabled = on;
    } else if (MenuItem *it = ItemOf(menu, item)) {
        if (it->enabled == on) return;
        it->enabled = on;
    } else {
        return;
    }
    Changed();
}

void EnableMenuItem(MenuRef menu, i16 item) {
    SetEnabled(menu, item, true);
}
void DisableMenuItem(MenuRef menu, i16 item) {
    SetEnabled(menu, item, false);
}

bool IsMenuItemEnabled(MenuRef menu, i16 item) {
    if (!Valid(menu)) return false;
    if (item == 0) return menu->enabled;
    MenuItem *it = ItemOf(menu, item);
    return it && it->enabled && menu->enabled;
}

void CheckMenuItem(MenuRef menu, i16 item, bool checked) {
    if (MenuItem *it = ItemOf(menu, item)) {
        if (it->checked == checked) return;
        it->checked = checked;
        Changed();
    }
}

bool IsMenuItemChecked(MenuRef menu, i16 item) {
    MenuItem *it = ItemOf(menu, item);
    return it && it->checked;
}

void SetMenuItemCommandKey(MenuRef menu, i16 item, char key, u16 modifiers) {
    if (MenuItem *it = ItemOf(menu, item)) {
        // Stored in upper case because MenuKey raises the typed key before comparing. A key of 0
        // stays 0, which FindKey skips.
        it->cmdKey = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
        it->cmdModifiers = modifiers & kShiftKey;
        Changed();
    }
}

void SetMenuItemHierarchicalID(MenuRef menu, i16 item, i16 submenuId) {
    if (MenuItem *it = ItemOf(menu, item)) {
        // Kept as an id and looked up at each search, so the submenu may be made later or
        // replaced; 0 means none.
        it->submenu = submenuId;
        Changed();
    }
}

void DrawMenuBar() {
    Backend().MenuBarChanged();
}
void HiliteMenu(i16) {}

namespace {

// The character a key gives without Shift, for matching Command-Shift keys typed as their
// shifted sign (Command-Shift-4 types '$').
char Unshifted(char c) {
    // The two strings are paired by position and must stay equally long: $ is at index 4, where
    // plain has 4.
    static const char shifted[] = "~!@#$%^&*()_+{}|:\"<>?";
    static const char plain[] = "`1234567890-=[]\\;',./";
    for (int i = 0; shifted[i]; ++i)
        if (shifted[i] == c) return plain[i];
    return c;
}

// Goes through the items in order, into an item's submenu before the next item, and returns the
// first match with the menu id in the high 16 bits and the item number in the low ones: id 129,
// item 3 gives 0x00810003. The depth limit ends the search when submenus name each other in a
// circle.
u32 FindKey(MenuRef menu, char key, bool shift, int depth) {
    if (!menu || !menu->enabled || depth > 8) return 0;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem &it = menu->items[i];
        if (it.enabled && it.cmdKey != 0) {
            bool wantShift = it.cmdModifiers & kShiftKey;
            char want = it.cmdKey;
            bool match =
                (key == want && shift == wantShift) ||
                // A sign that needs Shift on the keyboard ('$') matches with or without it.
                (!wantShift && shift && key == want &&
                 !std::isalnum(static_cast<unsigned char>(want)) && Unshifted(want) != want);
            if (match)
                return (static_cast<u32>(static_cast<u16>(menu->id)) << 16) |
                       static_cast<u16>(i + 1);
        }
        if (it.enabled && it.submenu != 0) {
            if (u32 r = FindKey(GetMenuHandle(it.submenu), key, shift, depth + 1)) return r;
        }
    }
    return 0;
}

} // namespace

u32 MenuKey(char key, u16 modifiers) {
    char k = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    bool shift = modifiers & kShiftKey;
    // Shift+letter arrives upper case: the case says nothing; Shift+digit may arrive as its sign.
    for (MenuRef m : MenuBarList()) {
        if (u32 r = FindKey(m, k, shift, 0)) return r;
    }
    // Command-Shift-4 typed as $ first looks for an item set to $, which wins if there is one.
    // Otherwise 4 is sought with shift still true, which matches an item set to 4 with Shift.
    char u = Unshifted(k);
    if (u != k) {
        for (MenuRef m : MenuBarList())
            if (u32 r = FindKey(m, u, shift, 0)) return r;
    }
    return 0;
}

u32 PopUpMenuSelect(MenuRef menu, i16 top, i16 left, i16 popUpItem) {
    if (!Valid(menu)) return 0;
    NoteModalSessionBegun();
    // A quit already pending keeps the menu from opening, and one that arrives while it is open
    // discards the choice.
    if (QuitSignalPending()) return 0;
    const u32 choice = Backend().PopUpMenu(menu, Point{left, top}, popUpItem);
    Backend().ModalWindowClosed();
    return QuitSignalPending() ? 0 : choice;
}

} // namespace ormex
