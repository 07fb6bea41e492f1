// The Prefs, Help, Display and Window menus' commands this module serves.
#pragma once
#include "model/geometry.h"
#include "platform/types.h"

namespace ormex {

// Items of the Prefs menu this module serves.
constexpr i16 kPrefsGeneral = 6;
constexpr i16 kPrefsLoading = 7;
constexpr i16 kPrefsRealTime = 8;
constexpr i16 kPrefsRockAndRoll = 9;
constexpr i16 kPrefsLabels = 10;
constexpr i16 kPrefsColors = 11;
constexpr i16 kPrefsRibbons = 12;
constexpr i16 kPrefsHbonds = 19;
constexpr i16 kPrefsRamachandran = 20;
constexpr i16 kPrefsRendering = 25;
constexpr i16 kPrefsLights = 26;
constexpr i16 kPrefsDisplay = 27;
constexpr i16 kPrefsStereo = 28;

// Registers the Prefs menu items of this module (through the menu's dispatch,
// app/prefs_menu.h) and the Help menu.
void RegisterPrefsMenuCommands();

// A Help menu item: 1 the splash window, the others their help text in a text window.
void DoHelpMenu(u16 item);
void RegisterHelpMenuCommands();

// The Display menu: items 5 (slab), 6 (stereo), 7 (axes), the per-layer display flags (9 to 13, 15
// to 17; with Shift on every layer), 18 and 19 (H-bond choices) and 21 (solid rendering).
void DoDisplayMenu(u16 item);
// Turns the view to look from a side: 0 front, 1 top, 2 bottom, 3 left, 4 right, 5 back.
// 1 when it already looks from there (nothing done), else 0.
u16 DoViewChange(u16 direction);
// The most views a layer keeps (items of the Views submenu).
constexpr u16 kMaxSavedViews = 200;
// The number of view items in the Views submenu; the front view kept while turned.
extern u16 gNbViewsInMenu;
extern Matrix53 gViewChangePrevMatrix;
// The Display menu and its Views, "Rotate View to see From" and Labels submenus, the
// Views submenu's rebuild, and the Window menu's window link (10) and text window (12).
void RegisterDisplayMenuCommands();

} // namespace ormex
