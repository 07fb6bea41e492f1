// Custom colour schemes from the user's file "customcolor.txt" (usrstuff): a first line
// beginning "#ORMEX custom color", then schemes, each a "#NAME" line followed by colour
// lines "K r g b" (a kind letter and three fractions 0..1) and ended by a line beginning
// with "-" (a scheme not ended so also applies the next scheme's lines, as stored files
// expect).
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace ormex {

constexpr const char kCustomColorFile[] = "customcolor.txt";

// The scheme names of a custom colour file (empty when it is missing or its first line is
// not the header).
std::vector<std::string> CustomSchemeNames(const char *path);
// Colours the groups of fromLayer..toLayer by the scheme schemeName of the file fileName in
// usrstuff (by the target kind). A fraction outside 0..1 is clamped; a colour line that does
// not parse is skipped and named in one message. A missing file: "can't open customcolor
// file" and no redraw.
void ColorByCustom(i16 fromLayer, i16 toLayer, const char *fileName, const char *schemeName);
// The same with the file's full path (tests and callers that found the file).
void ColorByCustomPath(i16 fromLayer, i16 toLayer, const char *path, const char *schemeName);

} // namespace ormex
