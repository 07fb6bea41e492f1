// Custom colour schemes read from the user's colour file.
#include "render/colour_custom.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "model/group_colors.h"
#include "model/records.h"
#include "model/select_property.h"
#include "model/selection.h"
#include "settings/colors.h"

namespace ormex {

namespace {

constexpr const char kCustomHeader[] = "#ORMEX custom color";

bool IsHeader(const char *line) {
    return std::strncmp(line, kCustomHeader, std::strlen(kCustomHeader)) == 0;
}

// A channel from a fraction: trunc(fraction x 65535), the fraction clamped to 0..1.
u16 Channel(double fraction) {
    if (!(fraction >= 0.0)) return 0;
    if (fraction >= 1.0) return 65535;
    return static_cast<u16>(std::trunc(fraction * 65535.0));
}

// One colour line: "K r g b". False when it does not parse.
bool ParseColorLine(const char *line, u8 *kind, RGBColor *colour) {
    char letter = 0;
    double r = 0, g = 0, b = 0;
    if (std::sscanf(line, "%c %lf %lf %lf", &letter, &r, &g, &b) != 4) return false;
    if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b)) return false;
    *kind = static_cast<u8>(letter);
    *colour = RGBColor{Channel(r), Channel(g), Channel(b)};
    return true;
}

} // namespace

std::vector<std::string> CustomSchemeNames(const char *path) {
    std::vector<std::string> names;
    FILE *f = path ? OpenRegularFile(path) : nullptr;
    if (!f) return names;
    char line[1024];
    if (myfgets(f, line) == 0 && IsHeader(line))
        while (myfgets(f, line) == 0)
            if (line[0] == '#') names.emplace_back(line + 1);
    std::fclose(f);
    return names;
}

void ColorByCustomPath(i16 fromLayer, i16 toLayer, const char *path, const char *schemeName) {
    FILE *f = path ? OpenRegularFile(path) : nullptr;
    if (!f) {
        ShowMessage(FileNote("can't open customcolor file", path ? path : "", errno).c_str(), 0);
        return;
    }
    const char *scheme = schemeName ? schemeName : "";
    // The note names the first lines skipped and counts the others: a file of any length
    // gives a note of a few lines.
    constexpr u32 kSkippedNamed = 20;
    std::string skipped;
    u32 skippedCount = 0;
    for (i32 l = fromLayer; l <= toLayer; ++l) {
        if (l < 0 || l >= kMaxLayers || l > nbLayer || !PDB[l].groups) continue;
        const i16 layer = static_cast<i16>(l);
        SaveSelection(layer);
        std::rewind(f);
        char line[1024];
        bool found = myfgets(f, line) == 0 && IsHeader(line) && myfgets(f, line) == 0;
        // A file whose second line is no scheme name is one nameless scheme starting there.
        if (found && line[0] == '#') {
            while (found && !(line[0] == '#' && std::strcmp(line + 1, scheme) == 0))
                found = myfgets(f, line) == 0;
            if (found) found = myfgets(f, line) == 0;
        }
        int lineNumber = 0;
        while (found && line[0] != '-') {
            ++lineNumber;
            u8 kind = 0;
            RGBColor colour{};
            if (line[0] == '#') {
                // The next scheme's name: its colour lines follow on.
            } else if (ParseColorLine(line, &kind, &colour)) {
                SelectGroupsKind(layer, layer, kind, 0);
                ColorSelected(layer, Color2Index(colour));
            } else if (l == fromLayer && line[0] != '\0' && ++skippedCount <= kSkippedNamed) {
                skipped += "\n";
                skipped += line;
            }
            found = myfgets(f, line) == 0;
        }
        RestoreSelection(layer);
    }
    std::fclose(f);
    if (skippedCount > kSkippedNamed)
        skipped += "\n(and " + std::to_string(skippedCount - kSkippedNamed) + " more lines)";
    if (!skipped.empty())
        ShowMessage(("Lines of the custom colour file that were skipped:" + skipped).c_str(), 0);
    RedrawWindows();
}

void ColorByCustom(i16 fromLayer, i16 toLayer, const char *fileName, const char *schemeName) {
    char path[kPathMax];
    SetFilePathInLocal(path, gUsrStuffParID, fileName ? fileName : kCustomColorFile);
    ColorByCustomPath(fromLayer, toLayer, path, schemeName);
}

} // namespace ormex
