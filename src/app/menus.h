// The menu bar: the twelve menus of the program with their submenus and command keys
// (built once at start-up), the dispatch of a choice to its menu's handler, and the
// menu-state pass after every event.
#pragma once
#include <string>

#include "platform/platform.h"
#include "platform/types.h"

namespace ormex {

// Menu ids of the menu bar.
constexpr i16 kMenuHelp = 128;
constexpr i16 kMenuFile = 129;
constexpr i16 kMenuEdit = 130;
constexpr i16 kMenuTools = 131;
constexpr i16 kMenuDisplay = 132;
constexpr i16 kMenuPrefs = 133;
constexpr i16 kMenuKeldaModel = 134;
constexpr i16 kMenuSelect = 135;
constexpr i16 kMenuColor = 136;
constexpr i16 kMenuBuild = 137;
constexpr i16 kMenuFit = 138;
constexpr i16 kMenuWindow = 145;
// Submenus of the File menu.
constexpr i16 kMenuSave = 141;
constexpr i16 kMenuSaveRemoteJob = 13;
// Submenu of the Edit menu.
constexpr i16 kMenuPaste = 180;
// Submenu of the Tools menu: Set Omega/Phi/Psi.
constexpr i16 kMenuSetPhiPsi = 142;

// File menu item numbers.
constexpr i16 kFileOpenPDB = 1;
constexpr i16 kFileClose = 13;
constexpr i16 kFileQuit = 22;
constexpr i16 kFileFirstRecent = 24; // items 24 to 28: recent-file slots 0 to 4

// Builds every menu of the bar (the menus are then updated by UpdateMenus).
void BuildMenuBar();
// Enables, disables and checks the menu items from the current state.
void UpdateMenus();
// Disables the items of a menu (and of its submenus) whose command this build does not
// have yet, and the recent-file items of empty slots.
void ApplyCommandMask(MenuRef menu);
// Hands a choice to the handler of its menu: 1 when the menu is one of the program's,
// else 0 (also for a command key bound to no item).
u32 DoMenuCommand(u32 menuResult);
// The File menu's handler and its Save submenu's.
void DoFileMenu(u16 item);
void DoSaveSubMenu(u16 item);
// The whole bar as text (menus, items, keys, states, submenus), for checks and logs.
std::string DumpMenuBar();

} // namespace ormex
