// Reading the program's own tag records after the atoms of a layer (from the first
// "ORMEXf" line on). The loader's reader state (model/pdb_reader.h) holds the current line
// and the file.
//
// Records are read in whatever order they come: a record out of the usual order, an
// unknown "ORMEX" line or a bond-order group whose serial matches no group is skipped and
// reading goes on, so one damaged line never loses the records after it. Per-group records
// give their values to the layer's groups in index order, HHT pseudo-groups left out (the
// writer leaves them out too).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/reset.h"
#include "core/text_numbers.h"
#include "model/group_colors.h"
#include "model/mol_reader.h"
#include "model/pdb_reader.h"
#include "model/records.h"
#include "model/tags.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

namespace {

bool Starts(const char *line, const char *word) {
    return std::strncmp(line, word, std::strlen(word)) == 0;
}

// Positions (in the layer being loaded) before which the loader left groups of the file out,
// one entry per group left out, in file order.
std::vector<u16> gSkippedGroups;
// The residue noted last: record, chain, residue name, number and insertion code.
std::string gLastSkippedResidue;

void ForgetSkippedGroups() {
    gSkippedGroups.clear();
    gLastSkippedResidue.clear();
}

GlobalResetRegistrar gResetSkipped(&ForgetSkippedGroups, 50);

// The groups that per-group records describe, in the order of the file: the layer's groups
// in index order, HHT pseudo-groups left out, with a null entry for each group of the file
// that the loader left out (its values are passed over).
std::vector<GroupRecord *> RecordGroups(i16 layer) {
    std::vector<GroupRecord *> out;
    const LayerRecord &L = PDB[layer];
    std::size_t skipped = 0;
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        while (skipped < gSkippedGroups.size() && gSkippedGroups[skipped] <= g) {
            out.push_back(nullptr);
            ++skipped;
        }
        if (L.groups[g] && !(L.groups[g]->flags & kGroupHHT)) out.push_back(L.groups[g]);
    }
    for (; skipped < gSkippedGroups.size(); ++skipped)
        out.push_back(nullptr);
    return out;
}

// What a fixed-column number field of a tag line holds: columns [first, first + width) of a
// line of len characters (0-based; past its end, blanks; a NUL byte of the line is a
// character of its field).
enum class TagField : unsigned char { kBlank, kNumber, kBad };
TagField ReadTagField(const char *line, std::size_t len, std::size_t first, std::size_t width,
                      i64 lo, i64 hi, i64 *value) {
    if (FieldBlank(line, len, first, width)) return TagField::kBlank;
    return FieldInteger(line, len, first, width, lo, hi, value) ? TagField::kNumber
                                                                : TagField::kBad;
}

// The log line of a tag line left out because one of its number fields holds something else
// than a number (or a number beyond its range), with its line number.
void LogRefusedTagLine(const char *line, std::size_t first, std::size_t width) {
    LoadLog("Warning: ignoring %.6s record of line %ld (its field at columns %zu-%zu holds no "
            "number): %.80s\n",
            line, gPdbReader.lineNumber, first + 1, first + width, line);
}

// Whether each of the n fields of `width` columns every `step` columns from column `first`
// on (those the line reaches) holds blanks or a number within [lo, hi]; false, the line
// logged as left out with the first field that does not, otherwise.
bool TagFieldsValid(const char *line, std::size_t len, std::size_t first, std::size_t step,
                    std::size_t width, std::size_t n, i64 lo, i64 hi) {
    for (std::size_t at = first; at < first + step * n && at < len; at += step) {
        i64 v = 0;
        if (ReadTagField(line, len, at, width, lo, hi, &v) == TagField::kBad) {
            LogRefusedTagLine(line, at, width);
            return false;
        }
    }
    return true;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// One colour component written "d.dd" at 0-based column c (digits at c, c + 2, c + 3).
bool Component(const char *line, std::size_t len, std::size_t c, u16 *out) {
    if (c + 3 >= len || !IsDigit(line[c]) || !IsDigit(line[c + 2]) || !IsDigit(line[c + 3]))
        return false;
    const long hundredths = (line[c] - '0') * 100 + (line[c + 2] - '0') * 10 + (line[c + 3] - '0');
    const long v = hundredths * 65535 / 100;
    *out = static_cast<u16>(v > 65535 ? 65535 : v);
    return true;
}

// Colour entry k of a colour line (entry k begins at 0-based column 7 + 15k).
bool ColourEntry(const char *line, std::size_t len, int k, RGBColor *out) {
    const std::size_t base = 7 + 15 * static_cast<std::size_t>(k);
    return Component(line, len, base, &out->red) && Component(line, len, base + 5, &out->green) &&
           Component(line, len, base + 10, &out->blue);
}

void MarkOwnFile() {
    gPdbReader.isORMEXfile = true;
}

// Reads lines while they begin with `record`, handing each to fn.
template <typename Fn> void ForRecordLines(const char *record, Fn fn) {
    PdbReaderState &R = gPdbReader;
    while (Starts(R.linbuf, record)) {
        fn(R.linbuf, R.linlen);
        if (!ReadLoadLine()) return;
    }
}

void ReadFlagRecords() {
    std::vector<GroupRecord *> groups = RecordGroups(gPdbReader.layer);
    std::size_t next = 0;
    const bool keep = gLoadProtPrefs.keepOwnAttributes != 0;
    const bool showWaters = gLoadProtPrefs.showWaters != 0;
    ForRecordLines("ORMEXf", [&](const char *line, std::size_t len) {
        if (!keep) return;
        // Entry k: a blank and two digits in columns 7+3k to 9+3k. A line with an entry that
        // holds anything else is left out: its groups keep the flags they were loaded with.
        const bool whole = TagFieldsValid(line, len, 6, 3, 3, 20, 0, 99);
        for (int k = 0; k < 20 && next < groups.size(); ++k) {
            i64 v = 0;
            const std::size_t col = 6 + 3 * static_cast<std::size_t>(k);
            if (col + 1 >= len) break;
            GroupRecord *G = groups[next++];
            if (!G || !whole) continue;
            if (ReadTagField(line, len, col, 3, 0, 99, &v) != TagField::kNumber) v = 0;
            G->flags = (G->flags & ~63u) | (static_cast<u32>(v) & 63u);
            if ((G->flags & kGroupSolvent) && !showWaters)
                G->flags &= ~static_cast<u32>(kGroupShown);
        }
    });
}

void ReadBackground(bool *seen) {
    PdbReaderState &R = gPdbReader;
    const std::size_t len = std::strlen(R.linbuf);
    RGBColor old{};
    MarkOwnFile();
    if (ColourEntry(R.linbuf, len, 0, &old)) {
        AdjustBGindexColor(R.layer, old, Color2Index(Q3DbgColor), 1);
        *seen = true;
    }
    ReadLoadLine();
}

void ReadStoredTransform() {
    PdbReaderState &R = gPdbReader;
    int row = 0;
    ForRecordLines("ORMEXm", [&](const char *line, std::size_t len) {
        if (!R.canLoadMatrix || row >= 3 || len <= 6) {
            ++row;
            return;
        }
        f64 v[4];
        if (std::sscanf(line + 6, "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]) == 4)
            for (int k = 0; k < 4; ++k)
                R.storedRotation[row][k] = v[k];
        ++row;
    });
}

// Values of " %5d" fields, 10 a line: value k of a line is read from the six columns at
// 0-based column 6 + 6k; -1 for a field left blank. A line with a field that holds anything
// else is left out: each of its values is -1.
template <typename Fn> void ReadNumberRecords(const char *record, Fn fn) {
    std::size_t i = 0;
    ForRecordLines(record, [&](const char *line, std::size_t len) {
        constexpr i64 kLo = -99999, kHi = 999999;
        const bool whole = TagFieldsValid(line, len, 6, 6, 6, 10, kLo, kHi);
        for (int k = 0; k < 10; ++k) {
            const std::size_t col = 6 + 6 * static_cast<std::size_t>(k);
            if (col >= len) break;
            i64 v = -1;
            if (!whole || ReadTagField(line, len, col, 6, kLo, kHi, &v) != TagField::kNumber)
                v = -1;
            fn(i++, static_cast<long>(v));
        }
    });
}

void ReadAlignmentRecords() {
    LayerRecord &L = PDB[gPdbReader.layer];
    std::vector<GroupRecord *> groups = RecordGroups(gPdbReader.layer);
    MarkOwnFile();
    ReadNumberRecords("ORMEXa", [&](std::size_t i, long v) {
        const u16 value = (v >= 0 && v <= 65535) ? static_cast<u16>(v) : kNone16;
        if (i < groups.size()) {
            if (!groups[i]) return;
            groups[i]->alignColumn = value;
            if (value <= 65499) L.alignLength = static_cast<u16>(value + 1);
        } else if (i == groups.size()) {
            // The layer's alignment length as written (it may run past its last column),
            // unless groups of the file were left out (skipped waters): their columns may be
            // what made it.
            if (value <= 65500 && std::find(groups.begin(), groups.end(), nullptr) == groups.end())
                L.alignLength = value;
        } else if (i == groups.size() + 1) {
            L.drawOrder = value;
        }
    });
}

void ReadCodonRecords() {
    std::vector<GroupRecord *> groups = RecordGroups(gPdbReader.layer);
    MarkOwnFile();
    ReadNumberRecords("ORMEXg", [&](std::size_t i, long v) {
        if (i < groups.size() && groups[i])
            groups[i]->codon = (v >= 0 && v < 66) ? static_cast<u16>(v) : kCodonUnknown;
    });
}

void ReadSecondaryStructureRecords() {
    LayerRecord &L = PDB[gPdbReader.layer];
    std::vector<GroupRecord *> groups = RecordGroups(gPdbReader.layer);
    std::size_t next = 0;
    MarkOwnFile();
    ForRecordLines("ORMEXs", [&](const char *line, std::size_t len) {
        for (std::size_t k = 0; k < 50 && 7 + k < len && next < groups.size(); ++k) {
            GroupRecord *G = groups[next++];
            if (!G) continue;
            const char c = line[7 + k];
            if (c == 'h')
                G->loadedSS = static_cast<u16>((G->loadedSS & ~0x1C00u) | 0x400u);
            else if (c == 's')
                G->loadedSS = static_cast<u16>((G->loadedSS & ~0x1C00u) | 0x800u);
            else
                G->loadedSS = static_cast<u16>(G->loadedSS & ~0x1C00u);
        }
    });
    L.flags |= kLayerPredictedSS;
}

// "ORMEXi": the layer group number, 13 display flags and the blink state. The flag bits
// the record does not carry are kept as the earlier records and the loader set them.
void ReadLayerFlagRecord() {
    static const u32 kBits[13] = {0x400000, 0x1, 0x2000, 0x20,   0x8000,    0x4,      0x8,
                                  0x10,     0x2, 0x40,   0x4000, 0x4000000, 0x8000000};
    PdbReaderState &R = gPdbReader;
    LayerRecord &L = PDB[R.layer];
    MarkOwnFile();
    short group = 0;
    int v[14] = {};
    const int n =
        std::strlen(R.linbuf) > 7
            ? ScanIntegers(R.linbuf + 7, nullptr, &group, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                           &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13])
            : 0;
    if (n >= 1) L.layerGroup = static_cast<u16>(group);
    if (n >= 14) {
        for (int k = 0; k < 13; ++k) {
            if (v[k])
                L.flags |= kBits[k];
            else
                L.flags &= ~kBits[k];
        }
        L.flags |= kLayerDots;
        L.flags &= ~static_cast<u32>(kLayerBlinkMinus | kLayerBlinkPlus);
        if (n == 15 && v[13] == -1)
            L.flags |= kLayerBlinkMinus;
        else if (n == 15 && v[13] == 1)
            L.flags |= kLayerBlinkPlus;
        else
            L.flags |= kLayerBlinkMinus | kLayerBlinkPlus;
    }
    ReadLoadLine();
}

void ReadTaxonRecord() {
    PdbReaderState &R = gPdbReader;
    MarkOwnFile();
    // Twelve columns from column 8: a number (a blank field gives none).
    i64 v = 0;
    switch (ReadTagField(R.linbuf, R.linlen, 7, 12, INT32_MIN, INT32_MAX, &v)) {
    case TagField::kNumber:
        PDB[R.layer].taxon = static_cast<i32>(v);
        break;
    case TagField::kBad:
        LogRefusedTagLine(R.linbuf, 7, 12);
        break;
    case TagField::kBlank:
        break;
    }
    ReadLoadLine();
}

void ReadNameRecord() {
    PdbReaderState &R = gPdbReader;
    LayerRecord &L = PDB[R.layer];
    const std::size_t len = std::strlen(R.linbuf);
    if (len > 10) std::snprintf(L.name, sizeof L.name, "%.31s", R.linbuf + 10);
    if (len > 8 && R.linbuf[8] == 'r')
        L.flags |= kLayerRawSequence;
    else
        L.flags &= ~static_cast<u32>(kLayerRawSequence);
    ReadLoadLine();
}

// "ORMEXT" met after the display flags: the move matrix, as the loader reads it first.
void ReadMoveRecord() {
    PdbReaderState &R = gPdbReader;
    Matrix53 m;
    LoadIndentityMatrix53(m);
    int row = 0;
    ForRecordLines("ORMEXT", [&](const char *line, std::size_t len) {
        if (row < 5 && len > 6)
            std::sscanf(line + 6, "%lf %lf %lf", &m[row][0], &m[row][1], &m[row][2]);
        ++row;
    });
    if (row == 5) {
        PDB[R.layer].moveMatrix = m;
        if (!IsIdentityMatrix53(m)) PDB[R.layer].flags |= kLayerMoved;
    }
}

} // namespace

bool IsTagRecordAfterFlags(const char *line) {
    if (!line || !Starts(line, "ORMEX") || line[5] == 0) return false;
    if (line[5] == 'E') return line[6] == 0 || line[6] == ' ';
    return std::strchr("ocCRlbagsipn", line[5]) != nullptr;
}

void NoteSkippedGroup(u16 position, const AtomLine &atom) {
    std::string residue(atom.record, strnlen(atom.record, sizeof atom.record));
    residue += '|';
    residue += atom.chain;
    residue.append(atom.resName, strnlen(atom.resName, sizeof atom.resName));
    residue += '|';
    residue.append(atom.resNum, strnlen(atom.resNum, sizeof atom.resNum));
    residue += atom.insertion;
    if (!gSkippedGroups.empty() && gSkippedGroups.back() == position &&
        residue == gLastSkippedResidue)
        return;
    gSkippedGroups.push_back(position);
    gLastSkippedResidue = residue;
}

void ClearSkippedGroups() {
    ForgetSkippedGroups();
}

void loadGroupColors(u16 kind) {
    static const char *const kRecords[4] = {"ORMEXc", "ORMEXC", "ORMEXR", "ORMEXl"};
    if (kind > 3) return;
    std::vector<GroupRecord *> groups = RecordGroups(gPdbReader.layer);
    std::size_t next = 0;
    MarkOwnFile();
    ForRecordLines(kRecords[kind], [&](const char *line, std::size_t len) {
        for (int k = 0; k < 4 && next < groups.size(); ++k) {
            if (7 + 15 * static_cast<std::size_t>(k) >= len) break;
            GroupRecord *G = groups[next++];
            RGBColor c{};
            if (!G || !ColourEntry(line, len, k, &c))
                continue; // a damaged entry keeps the group's colour
            const u32 index = Color2Index(c);
            switch (kind) {
            case 0:
                G->sideColor = G->backboneColor = index;
                break;
            case 1:
                G->backboneColor = index;
                break;
            case 2:
                G->ribbonColor = index;
                break;
            default:
                G->labelColor = index;
                break;
            }
        }
    });
}

void loadBondOrderInfo() {
    PdbReaderState &R = gPdbReader;
    LayerRecord &L = PDB[R.layer];
    MarkOwnFile();
    GroupRecord *current = nullptr;
    unsigned long S = 0;
    ForRecordLines("ORMEXo", [&](const char *line, std::size_t len) {
        if (len <= 6) return;
        unsigned long a = 0, b = 0;
        int order = 0;
        const char *after = nullptr;
        if (ScanIntegers(line + 6, &after, &a, &b, &order) == 3 &&
            after[std::strspn(after, " \t")] == 0) {
            // A bond line of the current group: the group's first serial plus the slots.
            if (!current || a < S || b < S) return;
            for (u32 k = 0; current->bonds && k < current->bondCount; ++k) {
                BondRecord &B = current->bonds[k];
                if (B.atom == a - S && B.partnerAtom == b - S) {
                    B.order = static_cast<u16>(order < 0 ? 0 : order);
                    break;
                }
            }
            return;
        }
        // A name line: the first serial of the group in this file and its full name.
        current = nullptr;
        unsigned long serial = 0;
        const char *afterSerial = nullptr;
        if (!ScanInteger(line + 6, &serial, &afterSerial)) return;
        const std::size_t at = static_cast<std::size_t>(afterSerial - (line + 6)) +
                               std::strspn(afterSerial, " \t\n\r\v\f");
        for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
            GroupRecord *G = L.groups[g];
            if (G && G->firstSerial == serial && !(G->flags & (kGroupHHT | kGroupOXT))) {
                current = G;
                break;
            }
        }
        if (!current) return; // no such group: its bond lines are skipped
        S = serial;
        const char *name = line + 6 + at;
        std::size_t n = std::strlen(name);
        while (n > 0 && name[n - 1] == ' ')
            --n;
        if (n > 0) {
            if (n > sizeof current->name - 1) n = sizeof current->name - 1;
            std::memset(current->name, 0, sizeof current->name);
            std::memcpy(current->name, name, n);
        }
    });
    // The bonds given an order above get their plane neighbour back, as when the compound
    // was first read.
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g)
        if (GroupRecord *G = L.groups[g]; G && G->kind == kKindHetero) SetMultipleBondNeighbours(G);
}

void loadAttributesFlags() {
    PdbReaderState &R = gPdbReader;
    bool sawBackground = false;
    while (Starts(R.linbuf, "ORMEX")) {
        const char letter = R.linbuf[5];
        if (letter == 'E' && (R.linbuf[6] == 0 || R.linbuf[6] == ' ')) {
            // Another layer follows in this file, from the position after this line.
            const long pos = R.file ? std::ftell(R.file) : -1;
            if (pos > 0) {
                R.moreModels = true;
                R.posWhenCloseFile = static_cast<u32>(pos);
                R.linesAtClose = R.lineNumber;
            }
            break;
        }
        switch (letter) {
        case 'f':
            ReadFlagRecords();
            break;
        case 'o':
            loadBondOrderInfo();
            break;
        case 'c':
            loadGroupColors(0);
            break;
        case 'C':
            loadGroupColors(1);
            break;
        case 'R':
            loadGroupColors(2);
            break;
        case 'l':
            loadGroupColors(3);
            break;
        case 'b':
            ReadBackground(&sawBackground);
            break;
        case 'm':
            ReadStoredTransform();
            break;
        case 'a':
            ReadAlignmentRecords();
            break;
        case 'g':
            ReadCodonRecords();
            break;
        case 's':
            ReadSecondaryStructureRecords();
            break;
        case 'i':
            ReadLayerFlagRecord();
            break;
        case 'p':
            ReadTaxonRecord();
            break;
        case 'n':
            ReadNameRecord();
            break;
        case 'T':
            ReadMoveRecord();
            break;
        default:
            ReadLoadLine();
            break; // "ORMEXv", views met late, unknown records: skipped
        }
        if (R.atEnd && !R.linbuf[0]) break;
    }
    if (!sawBackground) AdjustBGindexColor(R.layer, RGBColor{0, 0, 0}, Color2Index(Q3DbgColor), 1);
}

} // namespace ormex
