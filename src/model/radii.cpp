// The element radii file: symbol and radius per line, over the built-in radii.
#include "model/radii.h"

#include "core/fileutil.h"
#include "core/folders.h"
#include "model/records.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ormex {

const char *const kRadiusFileName = "atm_radius.txt";

namespace {

// Symbol (first word) and radius (the number after it) of one line; false when either is
// missing.
bool ParseRadiusLine(const char *line, char symbol[2], double *radius) {
    const char *p = line;
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (!*p) return false;
    const char *word = p;
    while (*p && !std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    symbol[0] = word[0];
    symbol[1] = p - word > 1 ? word[1] : '\0';
    char *end = nullptr;
    const double r = std::strtod(p, &end);
    if (end == p) return false;
    *radius = r;
    return true;
}

} // namespace

int ReadPeriodicTableFrom(const char *path) {
    if (!path || !*path) return 0;
    FILE *f = OpenRegularFile(path);
    if (!f) return 0;
    char line[kLineMax];
    int changed = 0;
    if (myfgets(f, line) == 0) { // the header line, ignored
        // Every following line, the last one too when the file ends without a line end.
        while (myfgets(f, line) == 0) {
            char symbol[2];
            double radius = 0;
            if (!ParseRadiusLine(line, symbol, &radius)) continue;
            if (!std::isfinite(radius) || radius <= 0 || radius > kMaxElementRadius) continue;
            const u16 row = FindElementSymbol(static_cast<u8>(symbol[0]), symbol[1]);
            if (row < 1 || row >= kNbElements) continue;
            periodicTable[row].radius = static_cast<f32>(radius);
            ++changed;
        }
    }
    std::fclose(f);
    return changed;
}

void ReadPeriodicTable() {
    char path[kPathMax];
    SetFilePathInLocal(path, gUsrStuffParID, kRadiusFileName);
    if (!path[0]) return;
    ReadPeriodicTableFrom(path);
}

} // namespace ormex
