// The Help menu: the splash window, and the help texts of the _stuff_ folder in text windows.
#include <cstdio>

#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/windows.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/ui_services.h"
#include "ui/prefs/prefs_ui.h"

namespace ormex {

namespace {

// The help text of each item (item 1 is the splash window, item 9 a separator).
const char *HelpFileOf(i16 item) {
    static const char *const kFiles[13] = {
        nullptr,       nullptr,        "DispWnd.hlp",          "CtrlPanl.hlp", "LayerInf.hlp",
        "XtalInf.hlp", "AlignWnd.hlp", "RamaWnd.hlp",          "CavitInf.hlp", nullptr,
        "FitMenu.hlp", "ToolMenu.hlp", "ScriptingLanguage.hlp"};
    return item >= 0 && item < 13 ? kFiles[item] : nullptr;
}

} // namespace

void DoHelpMenu(u16 menuItem) {
    const i16 item = static_cast<i16>(menuItem);
    if (item == 1) {
        DrawSplash();
        return;
    }
    const char *file = HelpFileOf(item);
    if (!file) return;
    SetFilePathInLocal(gPathAndFilename, gStuffParID, file);
    OpenNewTextWindow();
}

void RegisterHelpMenuCommands() {
    RegisterMenuCommands(kMenuHelp, {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12}, DoHelpMenu);
}

} // namespace ormex
