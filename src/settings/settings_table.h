// The one table of settings: for each setting (each element of an array or record
// setting), its name, type, address, factory value, when it is set (factory values or
// start values) and the preferences-file sections that save it. InitDefaultSettings,
// InitStartSettings, the preferences file and the script language's access to settings
// all work from it, so that a setting cannot be added to one and forgotten in another.
#pragma once
#include "platform/rgbcolor.h"
#include "platform/types.h"

#include <string>
#include <type_traits>
#include <vector>

namespace ormex {

enum class SettingType : u8 { U8, I16, U16, I32, U32, F32, F64, Text, Colour };

// The SettingType of a variable of type T (Text, a char buffer, is given explicitly).
template <class T> constexpr SettingType SettingTypeOf() {
    if constexpr (std::is_same_v<T, u8>)
        return SettingType::U8;
    else if constexpr (std::is_same_v<T, i16>)
        return SettingType::I16;
    else if constexpr (std::is_same_v<T, u16>)
        return SettingType::U16;
    else if constexpr (std::is_same_v<T, i32>)
        return SettingType::I32;
    else if constexpr (std::is_same_v<T, u32>)
        return SettingType::U32;
    else if constexpr (std::is_same_v<T, f32>)
        return SettingType::F32;
    else if constexpr (std::is_same_v<T, f64>)
        return SettingType::F64;
    else if constexpr (std::is_same_v<T, RGBColor>)
        return SettingType::Colour;
    else
        static_assert(sizeof(T) == 0, "type has no SettingType");
}

// Factory: set by InitDefaultSettings (and the Prefs menu's factory-settings item).
// Start: set once by InitGlobals; the factory-settings item leaves it alone.
enum class SettingLife : u8 { Factory, Start };

struct SettingDef {
    std::string name; // "gDrawMaxLines", "HbondParams[3]", "KM_Prefs.userName", ...
    SettingType type;
    void *addr;
    u32 capacity;     // Text: size of the buffer, terminating zero included
    f64 number;       // factory value of a numeric setting
    std::string text; // factory value of a text setting
    RGBColor colour;  // factory value of a colour setting
    std::string file; // preferences sections that save it, blank-separated ("1.3 3.2"); "-" none
    SettingLife life;
};

// Every setting, in the order of the settings tables.
const std::vector<SettingDef> &SettingsTable();

// The entry whose storage is at addr, or nullptr.
const SettingDef *FindSetting(const void *addr);
// The entry of that name, or nullptr.
const SettingDef *FindSettingByName(const std::string &name);

// Writes the entry's factory value into its storage.
void ApplyFactoryValue(const SettingDef &def);

// True when the entry lists section (e.g. "2.61") among its preferences sections.
bool SettingSavedIn(const SettingDef &def, const std::string &section);

// Numeric read and write through the table (for Text and Colour entries: 0 / ignored).
// SetSettingNumber stores into the setting's width, truncating toward zero for integers.
f64 GetSettingNumber(const SettingDef &def);
void SetSettingNumber(const SettingDef &def, f64 value);

} // namespace ormex
