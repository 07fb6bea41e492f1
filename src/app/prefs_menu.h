// The Prefs menu's one dispatch. Every item of the menu, whichever module serves it, is
// registered here (never with RegisterMenuCommand), and the dispatch applies what every item
// of the menu does around the item's own work:
// - the item handled becomes the one "Modify Last prefs Dialog..." (item 1) repeats
//   (gLastPrefDlg), whether its dialog was confirmed or cancelled;
// - when the item changed the settings (a settings dialog confirmed with OK, a preferences
//   file read, the factory values), the graphic window is redrawn with the windows the item
//   names, and the preferences are written to "Default.prf" unless the item says not to
//   (the file items); a cancelled dialog writes nothing.
#pragma once
#include "app/menu_commands.h"
#include "platform/types.h"

namespace ormex {

constexpr i16 kPrefsLastDialog = 1; // "Modify Last prefs Dialog..."

struct PrefsMenuItem {
    // Does the item's work; true when the settings changed (OK in its dialog).
    bool (*run)() = nullptr;
    // Redraw bits after a change, on top of the graphic window's.
    u32 redraw = 0;
    // Whether a change is written to "Default.prf".
    bool save = true;
    // When the item can be chosen (null: always); item 1 repeats it only then.
    MenuEnabledRule enabled = nullptr;
};

// Registers (or replaces) the item of the Prefs menu.
void RegisterPrefsMenuItem(i16 item, const PrefsMenuItem &entry);
// The item's entry, or null when no module serves it.
const PrefsMenuItem *FindPrefsMenuItem(i16 item);
// Forgets every item (ClearMenuCommands calls it: tests).
void ClearPrefsMenuItems();
// The menu's handler: item 1 stands for gLastPrefDlg; an item no module serves only
// becomes gLastPrefDlg.
void DoPrefsMenu(u16 item);

} // namespace ormex
