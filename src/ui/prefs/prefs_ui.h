// The Prefs menu's commands.
#pragma once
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

// Writes the settings to "Default.prf" in usrstuff; a failure is told ("Cannot save Prefs").
void SavePrefsToDefault();
// A Prefs menu item: its settings dialog, then, after an OK, the preferences file. Item 1
// repeats the item handled last (an item another module serves is handed to it).
void DoPrefsDialogItem(u16 item);
// Registers the Prefs menu items of this module.
void RegisterPrefsMenuCommands();

} // namespace ormex
