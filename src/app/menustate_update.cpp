// The menu-state pass: enables, disables and checks menu items after every event.
#include <cstring>
#include <set>
#include <utility>

#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/menustate_table.h"
#include "app/windows.h"
#include "core/ui_services.h"
#include "core/undo.h"
#include "maps/maps.h"
#include "model/pdb_reader.h"
#include "model/records.h"
#include "model/view.h"
#include "platform/platform.h"
#include "render/scene.h"
#include "settings/settings.h"

namespace ormex {

namespace {

struct Builder {
    std::vector<MenuItemState> out;
    void Set(i16 menu, i16 item, bool on) { out.push_back({menu, item, on, -1}); }
    void Set(i16 menu, std::initializer_list<i16> items, bool on) {
        for (i16 i : items)
            Set(menu, i, on);
    }
    void Check(i16 menu, i16 item, bool on) {
        out.push_back({menu, item, true, static_cast<i8>(on ? 1 : 0)});
    }
};

} // namespace

std::vector<MenuItemState> ComputeMenuState(const MenuConditions &c) {
    Builder b;
    const i16 L = c.lastLayer;
    const bool g0 = c.layer0HasGroups;
    const bool loaded = L >= 0 && g0;
    const bool two = L >= 1 && g0;
    const bool gr = c.graphic;
    // File menu
    b.Set(kMenuFile, 13, L >= 0 || c.textFiles != 0 || c.plot);
    b.Set(kMenuFile, {14, 15}, L >= 1);
    b.Set(kMenuFile, {1, 7}, L <= 126);
    b.Set(kMenuFile, 18, false);
    b.Check(kMenuFile, 18, false);
    b.Set(kMenuFile, {19, 20}, L >= 0);
    // A map without values (its dialog cancelled) can be discarded too: the submenu and the
    // item that leads to it count every map loaded.
    b.Set(kMenuFile, 16, gr && (c.nbMaps > 0 || c.surface));
    b.Set(150, {3, 2}, gr && c.nbMaps > 0);
    b.Set(150, 1, gr && c.surface);
    const bool mapRoom = c.nbMaps < 6 && gr && L >= 0;
    b.Set(11, {1, 2, 3}, mapRoom);
    b.Set(139, {1, 2, 3}, mapRoom);
    b.Set(140, {1, 2}, mapRoom);
    b.Set(141, {1, 3}, gr && g0);
    b.Set(141, {2, 4}, gr && g0 && L >= 1);
    b.Set(141, 6, gr && L >= 0 && c.surface);
    b.Set(141, 7, gr && c.nbMaps > 0);
    b.Set(141, 9, gr && g0);
    b.Set(141, {10, 11, 13}, L >= 1 && gr && g0);
    b.Set(141, 12, c.alignment && g0);
    b.Set(141, 17, c.ramachandran && g0);
    b.Set(141, {15, 16, 19, 20}, gr && g0);
    b.Set(13, {1, 2, 3}, gr && g0);
    // Edit menu
    b.Set(kMenuEdit, 1, c.undo);
    b.Set(kMenuEdit, 2, c.redo);
    b.Set(kMenuEdit, {4, 7}, false);
    b.Set(kMenuEdit, 5, gr);
    b.Set(kMenuEdit, 6, c.alignment && g0);
    b.Set(kMenuEdit, 14, L >= 0);
    b.Set(kMenuEdit, 15, L >= 0 && c.findText);
    b.Set(kMenuEdit, {16, 17, 18}, L >= 0);
    b.Set(kMenuEdit, 8, L >= 1 && L <= 126);
    b.Set(kMenuEdit, 9, L >= 1);
    b.Set(kMenuEdit, {24, 25, 26, 20, 21, 22}, L >= 0);
    // Fit menu
    b.Set(kMenuFit, 0, L >= 0);
    b.Set(kMenuFit, {18, 19}, c.alignment && L >= 1);
    b.Set(kMenuFit, {1, 3, 2, 4}, L >= 1);
    b.Set(kMenuFit, 5, L >= 1 && c.rawLayer);
    b.Set(kMenuFit, 17, c.alignment && L >= 1);
    b.Set(kMenuFit, {12, 7, 13, 8, 9, 10}, L >= 1);
    b.Set(kMenuFit, 21, L >= 0);
    b.Set(kMenuFit, 22, L >= 0 && c.moved);
    b.Set(kMenuFit, 23, L >= 1 && c.moved);
    b.Set(kMenuFit, {14, 15}, L >= 1);
    // Select menu
    b.Set(kMenuSelect, 0, L >= 0);
    b.Set(kMenuSelect, {1, 2, 3, 10, 11, 16, 17}, loaded);
    b.Set(kMenuSelect, 19, two);
    b.Set(kMenuSelect, {20, 21, 22, 23}, two && c.alignment);
    b.Set(kMenuSelect, {25, 27}, loaded);
    b.Set(kMenuSelect, 28, two);
    b.Set(kMenuSelect, {30, 31, 32, 33}, loaded);
    b.Set(kMenuSelect, 34, loaded && c.reconstructedAA);
    b.Set(144, {1, 2, 3, 4}, loaded);
    // The menus whose own update operations enable them as a whole.
    b.Set(kMenuBuild, 0, loaded);
    b.Set(kMenuTools, 0, loaded);
    b.Set(kMenuWindow, 0, loaded);
    b.Set(kMenuDisplay, 0, loaded);
    // Check marks
    for (i16 k = 1; k <= 5; ++k)
        b.Check(51, k, c.labelKind == k);
    for (i16 i = 1; i <= 6; ++i)
        b.Check(52, i, i == c.viewDir + 1);
    b.Check(kMenuWindow, 10, c.linkToolAndGraphic);
    b.Set(51, 7, loaded && c.userLabels);
    b.Set(146, {1, 3}, loaded);
    b.Set(146, 2, loaded && c.views);
    b.Set(kMenuPrefs, 27, L >= 0);
    b.Set(kMenuColor, 0, loaded);
    return b.out;
}

MenuConditions CurrentMenuConditions() {
    MenuConditions c;
    c.lastLayer = nbLayer;
    c.layer0HasGroups = nbLayer >= 0 && PDB[0].nbGroups > 0;
    c.graphic = GraphicWind.window != nullptr;
    c.alignment = AlignWind.window != nullptr;
    c.ramachandran = rachaWind.window != nullptr;
    c.plot = PlotWind.window != nullptr;
    c.textFiles = nbTextFiles;
    c.nbMaps = nbEmap;
    const bool current = currentControlLayer >= 0 && currentControlLayer <= nbLayer;
    c.surface = current && PDB[currentControlLayer].surfVertices != nullptr;
    c.moved = current && (PDB[currentControlLayer].flags & kLayerMoved);
    c.userLabels = current && PDB[currentControlLayer].nbUserLabels > 0;
    c.views = current && PDB[currentControlLayer].nbViews > 0;
    for (i16 l = 0; l <= nbLayer; ++l)
        if (PDB[l].flags & kLayerRawSequence) c.rawLayer = true;
    c.undo = UndoCode != 0;
    c.redo = RedoCode != 0;
    c.findText = gFindStr[0] != 0;
    c.reconstructedAA = gPdbReader.ReconstructedAA;
    c.labelKind = gLabelDisplayKind;
    c.viewDir = CurViewDir;
    c.linkToolAndGraphic = gLinkToolAndGraphicWind != 0;
    return c;
}

namespace {
bool HasCommand(i16 menu, i16 item, int depth) {
    if (item == 0) return true;
    if (const MenuCommand *c = FindMenuCommand(menu, item))
        return !c->enabled || c->enabled(menu, item);
    // An item that carries a submenu can be chosen while one of the submenu's items can.
    MenuRef m = GetMenuHandle(menu);
    if (!m || item > CountMenuItems(m) || depth > 8) return false;
    const i16 sub = m->items[static_cast<std::size_t>(item - 1)].submenu;
    MenuRef s = sub ? GetMenuHandle(sub) : nullptr;
    for (i16 k = 1; s && k <= CountMenuItems(s); ++k)
        if (HasCommand(sub, k, depth + 1)) return true;
    return false;
}
} // namespace

bool MenuItemHasCommand(i16 menu, i16 item) {
    return HasCommand(menu, item, 0);
}

namespace {
// Items that carry a submenu and that the state pass leaves alone can be chosen while one of
// their submenu's items can, both ways: a title disabled when the bar was built (no layer
// yet) is enabled again once its items can be chosen.
void FollowSubmenus(MenuRef menu, const std::set<std::pair<i16, i16>> &listed, int depth) {
    if (!menu || depth > 8) return;
    for (i16 i = 1; i <= CountMenuItems(menu); ++i) {
        const i16 sub = menu->items[static_cast<std::size_t>(i - 1)].submenu;
        if (!sub) continue;
        FollowSubmenus(GetMenuHandle(sub), listed, depth + 1);
        if (listed.count({menu->id, i})) continue;
        if (MenuItemHasCommand(menu->id, i))
            EnableMenuItem(menu, i);
        else
            DisableMenuItem(menu, i);
    }
}
} // namespace

void XAbleMenu(i16 menu, i16 item, u8 enable) {
    MenuRef m = GetMenuHandle(menu);
    if (!m) return;
    if (enable && MenuItemHasCommand(menu, item))
        EnableMenuItem(m, item);
    else
        DisableMenuItem(m, item);
}

void UpdateMenus() {
    const std::vector<MenuItemState> states = ComputeMenuState(CurrentMenuConditions());
    // The items whose state the pass sets. An item it only check-marks (the label kinds, the
    // sides to look from) keeps the state its command's rule gives: listed here, an item
    // disabled while no layer was open would never be enabled again.
    std::set<std::pair<i16, i16>> set;
    for (const MenuItemState &s : states)
        if (s.check < 0) set.insert({s.menu, s.item});
    // Items the state pass leaves alone follow their command's rule, both ways.
    ForEachMenuCommand([&](i16 menu, i16 item, const MenuCommand &c) {
        if (!c.enabled || set.count({menu, item})) return;
        if (MenuRef m = GetMenuHandle(menu)) {
            if (c.enabled(menu, item))
                EnableMenuItem(m, item);
            else
                DisableMenuItem(m, item);
        }
    });
    for (const MenuItemState &s : states) {
        MenuRef m = GetMenuHandle(s.menu);
        if (!m) continue;
        if (s.check >= 0) {
            CheckMenuItem(m, s.item, s.check == 1);
            continue;
        }
        XAbleMenu(s.menu, s.item, s.enabled);
    }
    for (MenuRef m : GetMenuBar())
        FollowSubmenus(m, set, 0);
    // Items without a command in this build stay disabled; the recent-file items only
    // while their slot holds a file.
    for (MenuRef m : GetMenuBar())
        ApplyCommandMask(m);
    DrawMenuBar();
}

} // namespace ormex
