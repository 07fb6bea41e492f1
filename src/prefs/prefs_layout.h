// The line tables of the preferences file: for each section, in file order, what each line
// holds. The writer and the reader (prefs.cpp) both walk these tables, and the settings
// they name are entries of the settings table (settings_table.h).
#pragma once
#include "platform/types.h"
#include "prefs/window_geometry.h"
#include "settings/settings_table.h"

#include <string>
#include <vector>

namespace ormex {

enum class PrefsLineKind : u8 {
    Value,          // a setting (or a map-slot field) in the format of its type
    WholeNumber,    // an f64 written truncated to a whole number, read back as a real
    Bool,           // an integer written 1 when not 0
    Skip,           // written from its value, read and thrown away
    Const0,         // the line "0", read and thrown away
    FlagBit,        // one bit of a u16 flag word, 0 or 1 (the word is cleared before its first bit)
    FlagBitLast,    // the last bit line of a flag word: sets mask and 0x4000 together
    Geometry,       // 4 lines: top, left, content width, content height of a window
    StereoGeometry, // 3 lines: stereoTop, stereoRect width and height of a window
    ContentBottom,  // a window's content bottom, written, read and thrown away
    GLwinSize, // after gGLwinH: the graphic window takes gGLwinW x gGLwinH (no line of its own)
    StereoOff  // after gStereoTypePrefs: hardware kind 1 with stereo on switches stereo off (no
               // line)
};

struct PrefsLine {
    PrefsLineKind kind;
    SettingType type;   // format of Value, Skip and flag lines
    void *addr;         // the value (setting, map-slot field, flag word)
    u16 mask;           // FlagBit, FlagBitLast
    SavedWindow window; // Geometry, StereoGeometry, ContentBottom
    bool isSetting;     // addr is an entry of the settings table
};

struct PrefsSection {
    std::string version;       // "1.3", "2.0", ... "3.2"
    std::string header;        // "ORMEX1.3 Preferences"
    std::size_t compareLength; // characters of the header compared when reading (8, or 9 for 2.61)
    std::vector<PrefsLine> lines;
};

// The eight sections, in file order: 1.3, 2.0, 2.2, 2.3, 2.6, 2.61, 3.1, 3.2.
const std::vector<PrefsSection> &PrefsSections();

// Number of lines a table entry takes in the file.
int PrefsLineCount(const PrefsLine &line);

} // namespace ormex
