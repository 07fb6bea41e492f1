// The substitution matrix, its built-in values and its files.
#include "align/matrix.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/fileutil.h"
#include "core/folders.h"
#include "core/reset.h"

namespace ormex {

const char achars[kNbMatrixLetters + 1] = "ARNDCQEGHILKMFPSTWYVBZX";
const i16 alpha = kNbMatrixLetters;
f32 wgts[kNbMatrixLetters][kNbMatrixLetters];

namespace {

// The built-in matrix (the values of usrstuff/matrix/default.txt), symmetric.
constexpr i8 kDefault[kNbMatrixLetters][kNbMatrixLetters] = {
    {2, -2, 0, 0, -2, -1, 0, 1, -1, -1, -2, -1, -1, -3, 1, 1, 1, -5, -3, 0, 1, 1, 0},
    {-2, 5, 0, -1, -3, 1, -1, -3, 1, -2, -2, 2, 0, -3, 0, 0, -1, 1, -4, -2, 0, 1, 0},
    {0, 0, 2, 2, -3, 0, 1, 0, 1, -1, -2, 1, -2, -2, 0, 1, 0, -4, -1, -2, 3, 2, 0},
    {0, -1, 2, 3, -4, 1, 3, 0, 0, -2, -3, 0, -2, -4, -1, 0, 0, -6, -3, -2, 4, 3, 0},
    {-2, -3, -3, -4, 8, -4, -4, -3, -3, -2, -5, -4, -4, -4, -2, 0, -2, -6, 0, -2, -3, -3, 0},
    {-1, 1, 0, 1, -4, 4, 2, -1, 2, -2, -1, 0, -1, -4, 0, -1, -1, -4, -3, -2, 2, 4, 0},
    {0, -1, 1, 3, -4, 2, 3, 0, 0, -2, -3, 0, -2, -4, 0, 0, 0, -6, -3, -2, 3, 4, 0},
    {1, -3, 0, 0, -3, -1, 0, 4, -2, -2, -3, -2, -3, -3, -1, 1, 0, -5, -4, -1, 1, 0, 0},
    {-1, 1, 1, 0, -3, 2, 0, -2, 5, -2, -2, 0, -2, -1, 0, -1, -1, -3, 0, -2, 2, 2, 0},
    {-1, -2, -1, -2, -2, -2, -2, -2, -2, 4, 2, -1, 2, 1, -2, -1, 0, -5, -1, 3, -1, -1, 0},
    {-2, -2, -2, -3, -5, -1, -3, -3, -2, 2, 4, -2, 3, 1, -2, -2, -1, -4, -1, 1, -2, -1, 0},
    {-1, 2, 1, 0, -4, 0, 0, -2, 0, -1, -2, 4, 1, -4, -1, 0, 0, -3, -4, -2, 1, 1, 0},
    {-1, 0, -2, -2, -4, -1, -2, -3, -2, 2, 3, 1, 5, 0, -2, -1, 0, -4, -2, 1, -1, 0, 0},
    {-3, -3, -2, -4, -4, -4, -4, -3, -1, 1, 1, -4, 0, 7, -4, -2, -2, 0, 5, -1, -2, -3, 0},
    {1, 0, 0, -1, -2, 0, 0, -1, 0, -2, -2, -1, -2, -4, 5, 1, 0, -5, -4, -1, 0, 1, 0},
    {1, 0, 1, 0, 0, -1, 0, 1, -1, -1, -2, 0, -1, -2, 1, 2, 1, -2, -2, -1, 1, 1, 0},
    {1, -1, 0, 0, -2, -1, 0, 0, -1, 0, -1, 0, 0, -2, 0, 1, 3, -4, -2, 0, 1, 0, 0},
    {-5, 1, -4, -6, -6, -4, -6, -5, -3, -5, -4, -3, -4, 0, -5, -2, -4, 12, 0, -6, -3, -4, 0},
    {-3, -4, -1, -3, 0, -3, -3, -4, 0, -1, -1, -4, -2, 5, -4, -2, -2, 0, 7, -2, -1, -2, 0},
    {0, -2, -2, -2, -2, -2, -2, -1, -2, 3, 1, -2, 1, -1, -1, -1, 0, -6, -2, 4, -1, -1, 0},
    {1, 0, 3, 4, -3, 2, 3, 1, 2, -1, -2, 1, -1, -2, 0, 1, 1, -3, -1, -1, 4, 4, 0},
    {1, 1, 2, 3, -3, 4, 4, 0, 2, -1, -1, 1, 0, -3, 1, 1, 0, -4, -2, -1, 4, 5, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

char gMatrixProblem[96];

GlobalResetRegistrar gResetMatrix(&LoadDefaultWeightMatrix);
// The built-in values from the start of the run.
struct BuiltInMatrix {
    BuiltInMatrix() { LoadDefaultWeightMatrix(); }
} gBuiltInMatrix;

// The file of that name in the matrix folder, else the name as a path. An absolute path (a
// file chosen anywhere) is opened as it is: it names no file of the matrix folder. Only a
// regular file is read (a named pipe would block, a device never end); *why says why none
// could be opened.
FILE *OpenMatrixFile(const char *name, std::string *why) {
    if (name[0] == '/') return OpenRegularFile(name, why);
    char path[kPathMax];
    SetFilePathInLocal(path, gMatrixParID, name);
    FILE *f = path[0] ? OpenRegularFile(path, why) : nullptr;
    if (f || !path[0]) return f ? f : OpenRegularFile(name, why);
    // The reason the note gives is the matrix folder's (where a name is looked for first),
    // unless there is no such file there and the name as a path is refused for a reason.
    const bool missingThere = errno == ENOENT;
    std::string here;
    f = OpenRegularFile(name, &here);
    if (!f && missingThere && errno != ENOENT && why) *why = here;
    return f;
}

} // namespace

int MatrixLetterIndex(u8 letter) {
    if (letter == 0) return -1;
    const char *p = std::strchr(achars, letter);
    return p ? static_cast<int>(p - achars) : -1;
}

void LoadDefaultWeightMatrix() {
    for (int i = 0; i < kNbMatrixLetters; ++i)
        for (int j = 0; j < kNbMatrixLetters; ++j)
            wgts[i][j] = kDefault[i][j];
}

u32 LoadWeightMatrix(const char *name) {
    gMatrixProblem[0] = 0;
    if (!name) return kMatrixCannotOpen;
    std::string why;
    FILE *f = OpenMatrixFile(name, &why);
    if (!f) {
        std::snprintf(gMatrixProblem, sizeof gMatrixProblem, "%s", why.c_str());
        return kMatrixCannotOpen;
    }
    char line[kLineMax];
    int end = 0;
    while ((end = myfgets(f, line)) == 0 && line[0] == '#') {
    }
    std::string letters;
    for (const char *p = line; *p; ++p)
        if (*p != ' ') letters += *p;
    if (end != 0 || letters.compare(0, 20, "ARNDCQEGHILKMFPSTWYV") != 0) {
        std::fclose(f);
        return kMatrixWrongHeader;
    }
    // The rows go into a copy: a file that stops short changes nothing.
    f32 rows[20][20];
    for (int i = 0; i < 20; ++i) {
        if (myfgets(f, line) != 0) {
            std::snprintf(gMatrixProblem, sizeof gMatrixProblem, "the file holds %d rows of the 20",
                          i);
            std::fclose(f);
            return kMatrixIncomplete;
        }
        const char *p = line[0] ? line + 1 : line;
        for (int j = 0; j < 20; ++j) {
            char *after = nullptr;
            const f32 v = std::strtof(p, &after);
            if (after == p || !std::isfinite(v)) {
                std::snprintf(gMatrixProblem, sizeof gMatrixProblem,
                              "row %d (%c) holds %d numbers of the 20", i + 1, achars[i], j);
                std::fclose(f);
                return kMatrixIncomplete;
            }
            rows[i][j] = v;
            p = after;
        }
    }
    std::fclose(f);
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j)
            wgts[i][j] = rows[i][j];
    return kMatrixLoaded;
}

const char *WeightMatrixProblem() {
    return gMatrixProblem;
}

i32 PairScore(u8 a, u8 b) {
    const int i = MatrixLetterIndex(a), j = MatrixLetterIndex(b);
    if (i < 0 || j < 0) return 0;
    return static_cast<i32>(std::trunc(wgts[i][j] + 0.5));
}

u8 evalSimilarity(u8 a, u8 b, u32 *sum) {
    if (a == 'X' || b == 'X') return ' ';
    const int i = MatrixLetterIndex(a), j = MatrixLetterIndex(b);
    if (i < 0 || j < 0) return ' ';
    const f32 w = wgts[i][j];
    if (sum) *sum += static_cast<u32>(static_cast<i32>(std::trunc(w + 0.5)));
    if (a == b) return '|';
    if (w >= 1.0f) return ':';
    if (w >= -1.0f) return '.';
    return ' ';
}

} // namespace ormex
