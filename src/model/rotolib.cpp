// Reading of the rotamer library file and selection of a residue's rotamer block.
#include "model/rotolib.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/frame_state.h"
#include "core/text_numbers.h"
#include "core/write_failures.h"
#include "model/geometry.h"
#include "model/mutation_state.h"
#include "model/records.h"

namespace ormex {

RotoLibGlobal<f64 (*)[3]> RotolibAtm;
RotoLibGlobal<u32> gRotolibAtmCount;
RotoLibGlobal<RotamerInfo *> RotolibInfos;
RotoLibGlobal<u32> gRotolibInfoCount;
RotoLibIndexTable rotamer;
u32 gRotolibDamagedLine = 0;
bool gRotoLibPending = false;

namespace {

// Why the last library could not be read: its file and the reason (for ReportRotolibError).
std::string gRotolibOpenFailure;

// The library a first-use load reads.
std::string &PendingRotoLibPath() {
    static std::string path;
    return path;
}

// Atom lines per rotamer of each letter of the library read (-1: the letter has no rotamer),
// for the check of the residues the program needs.
i32 gLetterAtoms[26];

// What the last load found missing from the residues the program needs ("" when nothing).
std::string &MissingText() {
    static std::string text;
    return text;
}

// The residues the program places side chains for (every template with side-chain atoms)
// that the library read cannot serve: a residue without rotamers in its first (coil) block,
// or whose rotamers have another number of atoms than its template (placement reads rotamer
// r at first atom + r x n). A library cut short lacks the residues of its lost part, or the
// atoms of the rotamer it was cut in. The sentences for the message, "" when nothing lacks.
std::string MissingResidues() {
    std::string none, sizes;
    for (const ResidueTemplate &t : aaName) {
        if (t.nbSideChain == 0 || t.code < 'A' || t.code > 'Z') continue;
        const int idx = t.code - 'A';
        const std::string name(t.name, 3);
        if (rotamer.stored[idx][0].count == 0) {
            none += (none.empty() ? "" : ", ") + name;
        } else if (gLetterAtoms[idx] != static_cast<i32>(t.nbSideChain)) {
            sizes += std::string(sizes.empty() ? "" : "; ") + "those of " + name + " have " +
                     std::to_string(gLetterAtoms[idx]) + " atoms, not " +
                     std::to_string(t.nbSideChain);
        }
    }
    std::string text;
    if (!none.empty()) text = "It has no rotamers of " + none + ".";
    if (!sizes.empty())
        text += std::string(text.empty() ? "" : " ") +
                "Its rotamers do not fit their residues: " + sizes + ".";
    return text;
}

constexpr std::size_t kMaxLineLength = 255;

struct LibraryLine {
    std::string_view text; // followed by a NUL in the store of SplitLines
    bool tooLong;          // more than kMaxLineLength characters (the rest was not kept)
};

// Splits the file into lines by the program's line rule (LF, CR or CR LF). A last line
// without a line end is not a line of the library and is dropped. The lines' texts are kept
// one after the other in *store, each followed by a NUL (one block for the file, not one
// string per line); the lines look into it, so it must outlive them.
std::vector<LibraryLine> SplitLines(const std::string &text, std::string *store,
                                    std::string *dropped) {
    struct Place {
        std::size_t at, size;
        bool cut;
    };
    std::vector<Place> places;
    places.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n') +
                                            std::count(text.begin(), text.end(), '\r') + 1));
    store->clear();
    store->reserve(text.size() + 1); // the lines and their NULs take at most the text's room
    LineSource src(text.data(), text.size());
    char buf[kMaxLineLength + 1];
    dropped->clear();
    for (;;) {
        const LineRead read = ReadTextLine(src, buf, sizeof buf);
        if (!read.got) break;
        if (!read.ended) {
            *dropped = buf;
            break;
        }
        const std::size_t size = std::strlen(buf);
        places.push_back({store->size(), size, read.cut});
        store->append(buf, size);
        store->push_back('\0');
    }
    std::vector<LibraryLine> lines;
    lines.reserve(places.size());
    for (const Place &p : places)
        lines.push_back({std::string_view(store->data() + p.at, p.size), p.cut});
    return lines;
}

enum class Triple { kRead, kUnreadable, kNotFinite };

// A plain decimal number at p after blanks ("-12.345", "7", "0."), converted as "%f" would
// (std::from_chars rounds correctly, as strtof); the end of the number, or null for any
// other text (a '+', an exponent, nan, inf, hexadecimal, other white space, a number beyond
// the range), which the caller leaves to sscanf itself.
const char *PlainFloat(const char *p, float *out) {
    while (*p == ' ')
        ++p;
    const char *start = p;
    if (*p == '-') ++p;
    const char *digits = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    if (p == digits) return nullptr;
    if (*p == '.')
        for (++p; *p >= '0' && *p <= '9';)
            ++p;
    if (*p == '.' || *p == 'e' || *p == 'E' || *p == 'x' || *p == 'X') return nullptr;
    const std::from_chars_result r = std::from_chars(start, p, *out, std::chars_format::fixed);
    return r.ec == std::errc() && r.ptr == p ? p : nullptr;
}

// Three numbers "x,y,z" read in single precision; a number that is not finite (nan, inf,
// or beyond the single-precision range) has no place in the library. The library's own
// lines take the plain-decimal road; anything else is read by sscanf as it always was.
Triple ReadTriple(std::string_view line, f64 out[3]) {
    float x, y, z;
    const char *p = PlainFloat(line.data(), &x);
    p = p && *p == ',' ? PlainFloat(p + 1, &y) : nullptr;
    p = p && *p == ',' ? PlainFloat(p + 1, &z) : nullptr;
    if (!p && std::sscanf(line.data(), "%f,%f,%f", &x, &y, &z) != 3) return Triple::kUnreadable;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return Triple::kNotFinite;
    out[0] = x;
    out[1] = y;
    out[2] = z;
    return Triple::kRead;
}

bool IsBlank(std::string_view line) {
    for (char c : line)
        if (c != ' ' && c != '\t') return false;
    return true;
}

} // namespace

void FreeRotoLib() {
    gRotoLibPending = false;
    std::fill(std::begin(gLetterAtoms), std::end(gLetterAtoms), -1);
    std::free(RotolibAtm.stored);
    RotolibAtm.stored = nullptr;
    gRotolibAtmCount.stored = 0;
    std::free(RotolibInfos.stored);
    RotolibInfos.stored = nullptr;
    gRotolibInfoCount.stored = 0;
    std::memset(rotamer.stored, 0, sizeof rotamer.stored);
}

i32 LoadRotoLib() {
    return LoadInstalledRotoLib(gPathAndFilename);
}

i32 LoadInstalledRotoLib(const char *path) {
    const i32 result = LoadRotoLibFile(path);
    if (result != kRotolibOK) return result;
    MissingText() = MissingResidues();
    return MissingText().empty() ? kRotolibOK : kRotolibDamaged;
}

void LoadRotoLibOnFirstUse(const char *path) {
    FreeRotoLib();
    PendingRotoLibPath() = path ? path : "";
    gRotoLibPending = true;
}

void LoadPendingRotoLib() {
    if (!gRotoLibPending) return;
    const std::string path = PendingRotoLibPath();
    const i32 result = LoadInstalledRotoLib(path.c_str()); // drops the request first
    if (result == kRotolibOK) return;
    // A library refused half-way is not used: the reader finds none, and the run ends.
    FreeRotoLib();
    ReportRotolibError(static_cast<u16>(result));
}

i32 LoadRotoLibFile(const char *path) {
    FreeRotoLib();
    gRotolibDamagedLine = 0;
    gRotolibOpenFailure.clear();
    MissingText().clear();
    std::string text, why;
    if (!path || !ReadWholeFile(path, text, static_cast<std::size_t>(-1), &why)) {
        // Kept for the message: the file and why it could not be read.
        gRotolibOpenFailure = FileNote("Cannot Open", path ? path : "", why);
        return kRotolibCannotOpen;
    }
    std::string dropped;
    std::string store;
    const std::vector<LibraryLine> lines = SplitLines(text, &store, &dropped);
    if (lines.empty()) return kRotolibWrongVersion;
    // A damaged file: the line (counted from 1) that shows it is kept for the message.
    auto damaged = [](std::size_t index) {
        gRotolibDamagedLine = static_cast<u32>(index + 1);
        return kRotolibDamaged;
    };

    const std::string_view header = lines[0].text;
    long atomCount = 0;
    long version = 0;
    long rotamerCount = 0;
    if (header.size() > 28) ScanInteger(header.data() + 28, &version);
    if (version != 260 && version != 350) return kRotolibWrongVersion;
    // The atom count sizes a table indexed by 16-bit numbers and must hold the three
    // reference atoms.
    if (std::sscanf(header.data(), "%6ld", &atomCount) != 1 || atomCount < 3 || atomCount > 65535)
        return damaged(0);
    if (version == 350) {
        if (header.size() <= 32 || !ScanInteger(header.data() + 32, &rotamerCount) ||
            rotamerCount < 0 || rotamerCount > 65535)
            return damaged(0);
    }

    RotolibAtm.stored = static_cast<f64(*)[3]>(
        std::calloc(static_cast<std::size_t>(atomCount), sizeof *RotolibAtm.stored));
    if (!RotolibAtm.stored) return kRotolibNoMemory;
    gRotolibAtmCount.stored = static_cast<u32>(atomCount);
    if (version == 350 && rotamerCount > 0) {
        RotolibInfos.stored = static_cast<RotamerInfo *>(
            std::calloc(static_cast<std::size_t>(rotamerCount), sizeof *RotolibInfos.stored));
        if (!RotolibInfos.stored) {
            std::free(RotolibAtm.stored);
            RotolibAtm.stored = nullptr;
            gRotolibAtmCount.stored = 0;
            return kRotolibNoMemory;
        }
    }
    gRotolibInfoCount.stored = static_cast<u32>(rotamerCount);

    if (lines.size() < 4) return damaged(lines.size());
    // The form of the reference lines is not checked, but a number read there must be finite.
    for (std::size_t k = 0; k < 3; ++k)
        if (ReadTriple(lines[1 + k].text, RotolibAtm.stored[k]) == Triple::kNotFinite)
            return damaged(1 + k);

    u32 nextAtom = 3;
    u32 nextRotamer = 0;
    int letter = -1; // index of the current letter, -1 none
    int slot = 0;
    char previousClass = 0;
    // Atom lines per rotamer must be the same within a letter, or the placement of
    // rotamer r at first atom + r * n would read the wrong atoms.
    long atomsOfLetter = -1;
    long atomsOfRotamer = -1;
    auto closeRotamer = [&]() -> bool {
        if (atomsOfRotamer < 0) return true;
        if (atomsOfLetter < 0) atomsOfLetter = atomsOfRotamer;
        return atomsOfLetter == atomsOfRotamer;
    };

    for (std::size_t i = 4; i < lines.size(); ++i) {
        const std::string_view line = lines[i].text;
        if (lines[i].tooLong) return damaged(i);
        if (line.empty()) continue; // an empty line carries nothing
        if (line[0] == ' ') {
            if (IsBlank(line)) continue;
            if (nextAtom >= gRotolibAtmCount.stored) return damaged(i);
            if (ReadTriple(line, RotolibAtm.stored[nextAtom]) != Triple::kRead) return damaged(i);
            ++nextAtom;
            if (atomsOfRotamer >= 0) ++atomsOfRotamer;
            continue;
        }
        // A rotamer line.
        char code = line[0];
        if (code < 'A' || code > 'Z') return damaged(i);
        char klass = (version == 350 && line.size() > 4) ? line[4] : ' ';
        if (!closeRotamer()) return damaged(i);
        int idx = code - 'A';
        if (idx != letter) {
            if (version == 350 && klass != 'c') return damaged(i);
            if (letter >= 0) gLetterAtoms[letter] = static_cast<i32>(atomsOfLetter);
            letter = idx;
            slot = 0;
            rotamer.stored[idx][0] = {static_cast<u16>(nextRotamer), static_cast<u16>(nextAtom), 1};
            // A letter that comes back replaces its earlier blocks.
            rotamer.stored[idx][1] = {};
            rotamer.stored[idx][2] = {};
            atomsOfLetter = -1;
        } else if (version == 260 || klass == previousClass) {
            ++rotamer.stored[idx][slot].count;
        } else {
            if (++slot > 2) return damaged(i); // a fourth class block has no place
            rotamer.stored[idx][slot] = {static_cast<u16>(nextRotamer), static_cast<u16>(nextAtom),
                                         1};
        }
        atomsOfRotamer = 0;
        if (version == 350) {
            if (nextRotamer >= gRotolibInfoCount.stored) return damaged(i);
            float p = 0.0f;
            if (line.size() > 6) std::sscanf(line.data() + 6, "%f", &p);
            if (!std::isfinite(p)) return damaged(i);
            float scaled = p * 100.0f;
            if (!(scaled >= 0.0f)) scaled = 0.0f;
            if (scaled > 65535.0f) scaled = 65535.0f;
            RotolibInfos.stored[nextRotamer].probability = static_cast<u16>(scaled);
            RotolibInfos.stored[nextRotamer].klass = static_cast<u8>(klass);
            ++nextRotamer;
            previousClass = klass;
        }
    }
    // A last atom line without its line end is lost: the rotamer it belonged to lacks that
    // atom and could not be placed, so it is left out and the library loads.
    if (!dropped.empty() && dropped[0] == ' ' && !IsBlank(dropped) && letter >= 0 &&
        atomsOfRotamer >= 0) {
        RotamerIndex &block = rotamer.stored[letter][slot];
        if (block.count > 0) --block.count;
        if (version == 350 && nextRotamer > 0) --nextRotamer;
    } else if (!closeRotamer()) {
        return damaged(lines.size() - 1);
    }
    if (letter >= 0) gLetterAtoms[letter] = static_cast<i32>(atomsOfLetter);

    if (version == 260) {
        for (int l = 0; l < 25; ++l) {
            for (int s = 1; s <= 2; ++s) {
                rotamer.stored[l][s].count = rotamer.stored[l][0].count;
                rotamer.stored[l][s].firstAtom = rotamer.stored[l][0].firstAtom;
            }
        }
    }
    return kRotolibOK;
}

void ReportRotolibError(u16 code) {
    const char *text = nullptr;
    switch (code) {
    case kRotolibNoMemory:
        text = "Not enough memory to load rotamers";
        break;
    case kRotolibCannotOpen:
        text = gRotolibOpenFailure.empty() ? "Cannot Open Rotolib.aa" : gRotolibOpenFailure.c_str();
        break;
    case kRotolibWrongVersion:
        text = "Wrong Rotolib.aa version.";
        break;
    case kRotolibDamaged:
        text = "Rotolib.aa is damaged.";
        break;
    default:
        return;
    }
    std::string message = text;
    if (code == kRotolibDamaged && gRotolibDamagedLine)
        message += " The first line that cannot be used is line " +
                   std::to_string(gRotolibDamagedLine) + ".";
    else if (code == kRotolibDamaged && !MissingText().empty())
        message += " " + MissingText();
    ShowMessage(message.c_str(), 0);
    NoteDamagedData();
    gTheEnd = 1;
}

u16 RotamerClass(u32 groupFlags) {
    return (groupFlags & kGroupHelix) ? 1 : (groupFlags & kGroupStrand) ? 2 : 0;
}

const RotamerIndex *RotamerBlockOf(u16 letter, u16 klass) {
    if (letter < 'A' || letter > 'Z') return nullptr;
    return &rotamer[letter - 'A'][klass < 3 ? klass : 0];
}

const RotamerInfo *RotamerInfoOf(const RotamerIndex &b, u32 r) {
    const RotamerInfo *infos = RotolibInfos;
    if (!infos || r >= b.count || b.firstRotamer + r >= gRotolibInfoCount) return nullptr;
    return &infos[b.firstRotamer + r];
}

void InitRotamerLib(u16 residueLetter, i32 groupFlags) {
    gMutation.ssClass = RotamerClass(static_cast<u32>(groupFlags));
    const RotamerIndex *e = RotamerBlockOf(residueLetter, gMutation.ssClass);
    gMutation.rotamerCount = e ? e->count : 0;
    gMutation.firstAtom = e ? e->firstAtom : 0;
}

bool RotamerPositions(u32 firstAtom, u32 rot, u16 n, const f64 *N, const f64 *CA, const f64 *C,
                      f64 (*out)[3]) {
    if (!RotolibAtm ||
        static_cast<u64>(firstAtom) + static_cast<u64>(rot + 1) * n > gRotolibAtmCount)
        return false;
    f64 ax = 0, ay = 0, az = 0;
    FindTransformation(CA[0], CA[1], CA[2], N[0], N[1], N[2], C[0], C[1], C[2], &ax, &ay, &az);
    for (u16 k = 0; k < n; ++k)
        for (int c = 0; c < 3; ++c)
            out[k][c] = RotolibAtm[firstAtom + rot * n + k][c];
    xRot(-ax, out, static_cast<i16>(n));
    yRot(-ay, out, static_cast<i16>(n));
    zRot(-az, out, static_cast<i16>(n));
    for (u16 k = 0; k < n; ++k)
        for (int c = 0; c < 3; ++c)
            out[k][c] += CA[c];
    return true;
}

} // namespace ormex
