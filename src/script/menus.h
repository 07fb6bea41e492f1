// The script menus of the Edit menu: the Scripts submenu (the files of the scripts folder)
// and the Script Commands submenu (a typed command, then the items scripts append).
#pragma once
#include <string>

#include "platform/types.h"

namespace ormex {

constexpr i16 kMenuScriptList = 181;
constexpr i16 kMenuScriptCommands = 147;
constexpr i16 kEditScriptsItem = 11;
constexpr i16 kFileRunScript = 6;

// Appends an item to the Script Commands submenu (a script's "menu" statement).
void DoAppendScriptMenu(const char *text);
// Removes the items scripts appended.
void DeleteScriptMenus();
extern u16 gNbScriptsMenus;
// Builds the Scripts submenu from the scripts folder: 0, or an error code.
i32 DoCreateScriptListMenu();
// The handlers of the two submenus.
void DoScriptListMenu(u16 item);
void DoScriptMenu(u16 item);
// File > Run Script...: a script chosen in the open dialog, run from its top.
void DoRunScriptFile(u16 item);
// Shows the script file at path in a text window: the window that shows it already, at its
// place and with its text read anew, when there is one (and no script runs), else a new one.
void ShowScriptInTextWindow(const char *path);
// The script whose label lines the appended items are looked up in: the last script run
// from a menu or opened from outside.
const std::string &ScriptMenuSource();
void SetScriptMenuSource(const char *path);
// Registers the script menus' commands (called by main before the frame starts).
void RegisterScriptMenuCommands();

} // namespace ormex
