// The command table of the menus.
#include "app/menu_commands.h"
#include "app/crystal_records.h"
#include "app/map_window.h"

#include "app/pick_commands.h"
#include "app/prefs_menu.h"
#include "app/undo_replays.h"
#include "model/records.h"

#include <map>
#include <utility>

#include "app/menus.h"

namespace ormex {

namespace {

// Built on the first call, so a registration works even from another file's static initialiser.
// Keys sort by menu, then by item.
std::map<std::pair<i16, i16>, MenuCommand> &Table() {
    static std::map<std::pair<i16, i16>, MenuCommand> table;
    return table;
}

} // namespace

// Zero already counts as loaded: only a negative nbLayer turns the item off.
bool WhenLayerLoaded(i16, i16) {
    return nbLayer >= 0;
}

// A null handler or an item below 1 is dropped silently. Registering a pair again replaces both
// handler and rule, so the last call wins and an omitted rule clears the earlier one.
void RegisterMenuCommand(i16 menu, i16 item, MenuHandler handler, MenuEnabledRule enabled) {
    if (!handler || item < 1) return;
    Table()[{menu, item}] = MenuCommand{handler, enabled};
}

void RegisterMenuCommands(i16 menu, std::initializer_list<i16> items, MenuHandler handler,
                          MenuEnabledRule enabled) {
    for (i16 item : items)
        RegisterMenuCommand(menu, item, handler, enabled);
}

void RegisterMenuCommandRange(i16 menu, i16 first, i16 last, MenuHandler handler,
                              MenuEnabledRule enabled) {
    // The counter is wider than i16 so that a range ending at 32767 still terminates; with first
    // above last nothing is registered.
    for (i32 item = first; item <= last; ++item)
        RegisterMenuCommand(menu, static_cast<i16>(item), handler, enabled);
}

// The pointer leads into the table itself: it survives later registrations, which may change the
// command it shows, but dangles after ClearMenuCommands.
const MenuCommand *FindMenuCommand(i16 menu, i16 item) {
    const auto &t = Table();
    const auto it = t.find({menu, item});
    return it == t.end() ? nullptr : &it->second;
}

// Visits commands in key order; fn must not clear the table during the walk.
void ForEachMenuCommand(const std::function<void(i16, i16, const MenuCommand &)> &fn) {
    for (const auto &[key, c] : Table())
        fn(key.first, key.second, c);
}

void ClearMenuCommands() {
    Table().clear();
    ClearPrefsMenuItems();
}

void RegisterFrameMenuCommands() {
    RegisterMenuCommands(kMenuFile, {kFileOpenPDB, 2, 3, kFileClose, 14, 15, 18, kFileQuit},
                         &DoFileMenu);
    // Five recent-file slots, items 24 to 28, share DoFileMenu, which tells them apart by item
    // number.
    RegisterMenuCommandRange(kMenuFile, kFileFirstRecent, kFileFirstRecent + 4, &DoFileMenu);
    RegisterMenuCommandRange(kMenuSave, 1, 4, &DoSaveSubMenu);
    RegisterWindowMenuCommands();
    RegisterMapMenuCommands();
    RegisterCrystalMenuCommands();
    RegisterTextWindowMenuCommands();
    RegisterSecondaryStructureMenuCommands();
    RegisterToolsMenuCommands();
    RegisterMergedLayerMenuCommands();
    RegisterEditUndoCommands();
    RegisterPickMenuCommands();
    RegisterSequenceMenuCommands();
    RegisterImageMenuCommands();
}

} // namespace ormex
