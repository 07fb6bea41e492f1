// The Prefs menu's one dispatch around the item each module registers.
#include "app/prefs_menu.h"

#include <map>

#include "app/menus.h"
#include "core/redraw.h"
#include "prefs/prefs.h"
#include "settings/settings.h"

namespace ormex {

namespace {

std::map<i16, PrefsMenuItem> &Items() {
    static std::map<i16, PrefsMenuItem> items;
    return items;
}

} // namespace

void RegisterPrefsMenuItem(i16 item, const PrefsMenuItem &entry) {
    if (item <= kPrefsLastDialog || !entry.run) return;
    Items()[item] = entry;
    RegisterMenuCommand(kMenuPrefs, item, &DoPrefsMenu, entry.enabled);
    // Item 1 is the dispatch's own: it repeats whichever item was handled last.
    RegisterMenuCommand(kMenuPrefs, kPrefsLastDialog, &DoPrefsMenu);
}

const PrefsMenuItem *FindPrefsMenuItem(i16 item) {
    const auto it = Items().find(item);
    return it == Items().end() ? nullptr : &it->second;
}

void ClearPrefsMenuItems() {
    Items().clear();
}

void DoPrefsMenu(u16 menuItem) {
    i16 item = static_cast<i16>(menuItem);
    if (item == kPrefsLastDialog) item = gLastPrefDlg;
    if (item == kPrefsLastDialog) return;
    const PrefsMenuItem *entry = FindPrefsMenuItem(item);
    // The item served must still be in the table (a test may have cleared it) and, when
    // repeated by item 1, choosable now (the display item needs a layer).
    const MenuCommand *command = FindMenuCommand(kMenuPrefs, item);
    const bool runs = entry && command && command->handler == &DoPrefsMenu &&
                      (!entry->enabled || entry->enabled(kMenuPrefs, item));
    // Copied: the item's work may register items again.
    const PrefsMenuItem e = runs ? *entry : PrefsMenuItem{};
    const bool changed = runs && e.run();
    gLastPrefDlg = item;
    if (!changed) return;
    gMustRedrawWindow |= kRedrawGraphic | e.redraw;
    if (e.save) SavePrefsToDefault();
}

} // namespace ormex
