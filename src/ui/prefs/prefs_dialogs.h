// The settings dialogs of the Prefs menu: display (129), drawing while moving (133), stereo
// (136), labels (137), colours (145), rock and roll (161), 3D rendering (130), lights (134),
// ribbons (147), general (131), loading (149), H-bond detection (128) and Ramachandran (140).
//
// Each dialog is a table of bindings: an item, its kind, the setting it edits and, for a
// number, the limits it must lie within. The runner fills the items from the settings,
// refuses an OK while a number is not a number or lies outside its limits (a message names
// the item, the dialog stays open, nothing is stored) and stores the items on OK only: a
// Cancel leaves every setting as it was, colours chosen in the picker included.
#pragma once
#include <string>
#include <vector>

#include "platform/platform.h"

namespace ormex {

enum class PrefBind : u8 {
    Check,  // check box: setting != 0
    Bit,    // check box: one bit of an integer setting
    Number, // edit text: a number within [lo, hi]
    Radio,  // radio button: setting = item - first item of its group
    Colour, // button: colour picker on a working copy of an RGBColor setting
};

struct PrefItem {
    i16 item = 0;
    PrefBind bind = PrefBind::Check;
    std::string setting; // the setting's name ("gDrawMaxLines", "HbondParams[3]", ...)
    std::string label;   // what the dialog shows (and what a refusal names)
    void *addr = nullptr;
    u8 type = 0; // SettingType of addr
    f64 lo = 0, hi = 0;
    int decimals = 0; // Number: 0 integer text, else fixed decimals
    f64 scale = 1;    // Number: the item shows setting x scale
    i16 first = 0;    // Radio: first item of the group
    u32 bit = 0;      // Bit
};

struct PrefsDialogDef {
    i16 number = 0;
    std::string title;
    std::vector<PrefItem> items;
};

// Every settings dialog of the Prefs menu, bound to the current settings.
std::vector<PrefsDialogDef> PrefsDialogDefs();
// One of them (null when the number is not a settings dialog).
const PrefsDialogDef *FindPrefsDialogDef(i16 number);

// Runs the settings dialog `number`: 0 OK (settings stored), 1 Cancel or no such dialog.
i16 RunPrefsDialog(i16 number);

// The runners by dialog.
i16 RenderDXF_Dialog(i32 maxPixels);
// The heading of dialog 129: the graphic window's title (one layer) or "Molecules have"
// (several), then ": ", the number of groups of all layers and " groups".
std::string DisplayDialogHeading();
i16 ChangePrefsDlog();
i16 DoStereoPrefsDlog();
i16 DoLabelsDlog();
i16 ColorPrefsDlog();
i16 DoRockAndRollPrefsDlog();
i16 Q3DparametersDlog();
i16 Q3DlightsDlog();
i16 RibbonsPrefsDlog();
i16 GeneralPrefs_Dialog();
i16 LoadingProtPrefsDlog();
i16 HbondsPrefsDlog();
i16 RamaPrefsDlog();

// Parses a number item's text: true with *value when the whole text (blanks aside) is a
// number (an integer when integer is set).
bool ParsePrefNumber(const std::string &text, bool integer, f64 *value);

} // namespace ormex
