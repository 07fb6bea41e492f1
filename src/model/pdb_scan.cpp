// PDB record scanning: line reading, atom lines and their conversions, gathering one
// residue into generic_aa, template atom lookup, group headers.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/fileutil.h"
#include "core/text_numbers.h"
#include "model/hbond.h"
#include "model/pdb_reader.h"
#include "model/records.h"
#include "model/serials.h"
#include "platform/platform.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

GenericAtom generic_aa[kGenericAtoms];
PdbReaderState gPdbReader;

void LoadLog(const char *format, ...) {
    PdbReaderState &R = gPdbReader;
    if (!R.log) return;
    PdbReaderState::LogKind *kind = nullptr;
    for (PdbReaderState::LogKind &k : R.logKinds)
        if (k.format == format) kind = &k;
    if (!kind) {
        R.logKinds.push_back({format, 0, 0});
        kind = &R.logKinds.back();
    }
    if (kind->written >= kLoadLogLinesPerKind) {
        ++kind->leftOut;
        return;
    }
    ++kind->written;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(R.log, format, ap);
    va_end(ap);
    R.logWritten = true;
}

void FinishLoadLog() {
    PdbReaderState &R = gPdbReader;
    for (const PdbReaderState::LogKind &k : R.logKinds) {
        if (!k.leftOut || !R.log) continue;
        // The kind is named by the fixed text its lines begin with.
        std::string head(k.format, std::strcspn(k.format, "%\n"));
        while (!head.empty() && (head.back() == ' ' || head.back() == ':'))
            head.pop_back();
        std::fprintf(R.log, "Note: %u more lines like \"%s\" were not written to this log.\n",
                     static_cast<unsigned>(k.leftOut), head.c_str());
    }
    R.logKinds.clear();
}

bool ReadLoadLine() {
    PdbReaderState &R = gPdbReader;
    R.linbuf[0] = 0;
    R.linlen = 0;
    R.atomParsed = false;
    if (!R.file) {
        R.atEnd = true;
        return false;
    }
    LineSource src(R.file);
    const LineRead read = ReadTextLine(src, R.linbuf, sizeof R.linbuf);
    if (!read.got) {
        R.linbuf[0] = 0;
        R.atEnd = true;
        return false;
    }
    R.linlen = read.length;
    ++R.lineNumber;
    // The rest of an over-long line is dropped: it never becomes a record of its own.
    if (read.cut)
        LoadLog(
            "Warning: a line longer than %u characters was cut, the rest of it ignored: %.60s\n",
            static_cast<unsigned>(sizeof R.linbuf - 1), R.linbuf);
    return true;
}

void WidenLoadBox(f64 x, f64 y, f64 z) {
    const f64 p[3] = {x, y, z};
    // Undefined positions (9e99) do not widen the box.
    if (IsUndefinedCoord(p)) return;
    for (int k = 0; k < 3; ++k) {
        if (p[k] < gPdbReader.boxMin[k]) gPdbReader.boxMin[k] = p[k];
        if (p[k] > gPdbReader.boxMax[k]) gPdbReader.boxMax[k] = p[k];
    }
}

namespace {

// Characters of columns [first, first + n) (1-based), blanks past the end of the line.
void Columns(const char *line, std::size_t len, int first, int n, char *out) {
    for (int i = 0; i < n; ++i) {
        std::size_t c = static_cast<std::size_t>(first - 1 + i);
        out[i] = c < len ? line[c] : ' ';
    }
    out[n] = 0;
}

char Column(const char *line, std::size_t len, int col) {
    std::size_t c = static_cast<std::size_t>(col - 1);
    return c < len ? line[c] : ' ';
}

// Hundredths as stored in AtomRecord: trunc((v + 0.001) * 100), kept within 0..65535.
u16 Hundredths(f64 v) {
    f64 h = std::floor((v + 0.001) * 100.0);
    if (!(h >= 0.0)) return 0;
    if (h > 65535.0) return 65535;
    return static_cast<u16>(h);
}

bool StartsWith(const char *line, const char *word) {
    return std::strncmp(line, word, std::strlen(word)) == 0;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The columns of the three coordinates: eight each from column 31 (counted from 1). Each is
// read from its own columns: a value of 1000 or more fills all eight, with no blank before
// it.
constexpr std::size_t kCoordColumn = 30, kCoordWidth = 8;

// The three coordinates of an atom line from their columns, moved shift columns to the
// right: -1 when each field holds one number, else the first that does not (0-2).
int UnreadableCoordinate(const char *line, std::size_t len, std::size_t shift, f64 xyz[3]) {
    for (int k = 0; k < 3; ++k)
        if (!FieldReal(line, len, kCoordColumn + shift + kCoordWidth * static_cast<std::size_t>(k),
                       kCoordWidth, &xyz[k]))
            return k;
    return -1;
}

// Whether the line is one the program wrote before residue numbers from 10000 were written
// in hybrid-36: "%4d" printed such a number whole, five digits in columns 23-27, the insertion
// code in column 28 and three blanks before the coordinates, which then start at column 32.
bool FiveDigitResidueNumber(const char *line, std::size_t len, long *number) {
    if (len < 31 || line[28] != ' ' || line[29] != ' ' || line[30] != ' ') return false;
    // A value from 10000 in five columns fills them with digits: no blank, sign or leading 0.
    i64 v = 0;
    if (!FieldInteger(line, len, 22, 5, 10000, 99999, &v)) return false;
    *number = static_cast<long>(v);
    return true;
}

// The log line of an atom line left out because a coordinate field holds no number, or its
// serial or residue number field holds something else than a number, with its line number.
void LogUnreadableAtomLine(const char *line, const AtomLine &a) {
    const long at = gPdbReader.lineNumber;
    if (a.unreadable == kBadSerialField) {
        LoadLog("Warning: ignoring unreadable atom line %ld (its serial field, columns 7-11, "
                "holds no serial): %.80s\n",
                at, line);
        return;
    }
    if (a.unreadable == kBadResidueNumberField) {
        LoadLog("Warning: ignoring unreadable atom line %ld (its residue number field, columns "
                "23-26, holds no number): %.80s\n",
                at, line);
        return;
    }
    const int k = a.unreadable >= 0 && a.unreadable < 3 ? a.unreadable : 0;
    const int first =
        static_cast<int>(kCoordColumn + kCoordWidth * static_cast<std::size_t>(k)) + 1;
    LoadLog("Warning: ignoring unreadable atom line %ld (no number in the %c coordinate, "
            "columns %d-%d): %.80s\n",
            at, "xyz"[k], first, first + static_cast<int>(kCoordWidth) - 1, line);
}

} // namespace

bool ParseAtomLine(const char *line, std::size_t len, AtomLine &a) {
    Columns(line, len, 1, 6, a.record);
    a.serial = 0;
    a.unreadable = -1;
    // The serial: its five columns (7-11) hold a decimal number without a sign, a hybrid-36
    // one beyond 99999 ("A0000" = 100000), blanks or asterisks (no serial, 0); anything else
    // leaves the line out. A decimal serial of six digits runs on into column 12.
    const bool sixDigits = len > 11 && IsDigit(line[11]) &&
                           std::all_of(line + 6, line + 11, [](char c) { return IsDigit(c); });
    long serial = 0;
    switch (ReadSerialField(line, len, 6, sixDigits ? 6 : 5, &serial)) {
    case NumberField::kBlank:
        break;
    case NumberField::kNumber:
        // A number beyond the range of a serial is no serial (0), as a field of blanks.
        if (serial >= INT32_MIN && serial <= INT32_MAX) a.serial = static_cast<i32>(serial);
        break;
    case NumberField::kBad:
        a.unreadable = kBadSerialField;
        return false;
    }
    Columns(line, len, 13, 4, a.name);
    a.altLoc = Column(line, len, 17);
    Columns(line, len, 18, 3, a.resName);
    a.chain = Column(line, len, 22);
    Columns(line, len, 23, 4, a.resNum);
    a.insertion = Column(line, len, 27);
    // Coordinates: three fields of eight columns from column 31, each one number with blanks
    // around it. A field of blanks or of anything else leaves the line unread, unless it is
    // a line of the program's older files with a five-digit residue number (every field
    // from column 28 on one column to the right).
    f64 xyz[3];
    int unreadable = UnreadableCoordinate(line, len, 0, xyz);
    std::size_t shift = 0;
    if (unreadable >= 0) {
        long number = 0;
        if (!FiveDigitResidueNumber(line, len, &number) ||
            UnreadableCoordinate(line, len, 1, xyz) >= 0) {
            a.unreadable = static_cast<i8>(unreadable);
            return false;
        }
        // The number kept in its four columns as the writer prints it (hybrid-36, which
        // the group header decodes).
        EncodeHybrid36(number, 4, a.resNum);
        a.insertion = Column(line, len, 28);
        shift = 1;
    } else {
        // The residue number: its four columns (23-26) hold a decimal number (a sign
        // allowed), a hybrid-36 one from 10000 ("A000"), blanks or asterisks.
        long number = 0;
        if (ReadNumberField(line, len, 22, 4, 4, &number) == NumberField::kBad) {
            a.unreadable = kBadResidueNumberField;
            return false;
        }
    }
    f64 x = xyz[0], y = xyz[1], z = xyz[2];
    // A position that is not a number, or beyond the format's 9999.99 convention, is
    // unknown: all three coordinates take the undefined marker.
    auto bad = [](f64 v) { return !(v <= 9999.98); };
    if (bad(x) || bad(y) || bad(z) || std::isnan(x) || std::isnan(y) || std::isnan(z) || x < -1e7 ||
        y < -1e7 || z < -1e7) {
        x = y = z = kUndefinedCoord;
    } else if (gPdbReader.hasCENMAT) {
        x += gPdbReader.cenmat[0];
        y += gPdbReader.cenmat[1];
        z += gPdbReader.cenmat[2];
    }
    a.x = x;
    a.y = y;
    a.z = z;
    // Occupancy: read only when column 58 holds the decimal point.
    const int at = static_cast<int>(shift);
    f64 occ = 1.0;
    if (Column(line, len, 58 + at) == '.' &&
        (!FieldReal(line, len, 55 + shift, 5, &occ) || !std::isfinite(occ)))
        occ = 1.0;
    a.occupancy = Hundredths(occ);
    // B-factor: read only when column 64 holds the decimal point.
    a.bfactor = kBfactorUnknown;
    bool unrealisticB = false;
    if (Column(line, len, 64 + at) == '.') {
        f64 b = 0.0;
        if (FieldReal(line, len, 60 + shift, 6, &b) && std::isfinite(b)) {
            if (b <= 0.0) {
                b = 0.0;
                unrealisticB = true;
            }
            a.bfactor = Hundredths(b);
        }
    }
    // The occupancy line comes first, then the B-factor line.
    if (occ < 1.0 && gPartialOccupancyWarning)
        LoadLog("Partial occupancy: %5.2f for atom %s of %s %s of chain '%c'\n", occ, a.name,
                a.resName, a.resNum, a.chain);
    if (unrealisticB)
        LoadLog("Unrealistic B-factor: %5.2f for atom %s of %s %s of chain '%c'\n", 0.0, a.name,
                a.resName, a.resNum, a.chain);
    return true;
}

AtomRead GetNextAtom() {
    PdbReaderState &R = gPdbReader;
    for (;;) {
        if (!ReadLoadLine()) return AtomRead::kEnd;
        const char *line = R.linbuf;
        if (StartsWith(line, "//") || StartsWith(line, "ANISOU")) continue;
        if (!StartsWith(line, "ATOM") && !StartsWith(line, "HETATM")) return AtomRead::kOther;
        if (!ParseAtomLine(line, R.linlen, R.atom)) {
            // A damaged atom line (no readable coordinates or numbers) is left out.
            LogUnreadableAtomLine(line, R.atom);
            continue;
        }
        if (R.atom.altLoc != ' ' && R.acceptedAlt == ' ') R.acceptedAlt = R.atom.altLoc;
        R.atomParsed = true;
        return AtomRead::kAtom;
    }
}

bool ParseCurrentAtomLine() {
    PdbReaderState &R = gPdbReader;
    // The line that ended the previous residue was parsed already (once: its log lines
    // are written once).
    if (R.atomParsed) return true;
    if (!ParseAtomLine(R.linbuf, R.linlen, R.atom)) {
        LogUnreadableAtomLine(R.linbuf, R.atom);
        return false;
    }
    if (R.atom.altLoc != ' ' && R.acceptedAlt == ' ') R.acceptedAlt = R.atom.altLoc;
    return true;
}

int GatherResidue() {
    PdbReaderState &R = gPdbReader;
    const AtomLine &first = R.atom;
    std::memcpy(R.curName, first.resName, 4);
    std::memcpy(R.curNum, first.resNum, 5);
    R.curChain = first.chain;
    R.curInsertion = first.insertion;
    R.curSerial = static_cast<u32>(first.serial);
    for (GenericAtom &e : generic_aa)
        e.name[0] = 0;
    R.nGathered = 0;
    for (;;) {
        const AtomLine &a = R.atom;
        if (a.altLoc == ' ' || a.altLoc == R.acceptedAlt) {
            if (R.nGathered < kGenericAtoms) {
                GenericAtom &e = generic_aa[R.nGathered++];
                e.x = a.x;
                e.y = a.y;
                e.z = a.z;
                std::memcpy(e.name, a.name, 5);
                e.bfactor = a.bfactor;
                e.occupancy = a.occupancy;
                e.resInsertion = R.curInsertion;
                e.chain = a.chain;
                e.lineInsertion = a.insertion;
                e.taken = false;
                WidenLoadBox(a.x, a.y, a.z);
            } else {
                LoadLog("Warning: more than %d atoms in residue %s %s of chain '%c': atom '%s' "
                        "ignored\n",
                        kGenericAtoms, R.curName, R.curNum, R.curChain, a.name);
            }
        } else {
            ++R.altAtomsIgnored;
            LoadLog(
                "Warning: ignoring alt. coordinate '%c' for atom '%s' of '%s' '%s' of chain '%c'\n",
                a.altLoc, a.name, a.resName, a.resNum, a.chain);
        }
        R.lastRead = GetNextAtom();
        if (R.lastRead != AtomRead::kAtom) break;
        const AtomLine &n = R.atom;
        if (n.chain != R.curChain || std::strncmp(n.resName, R.curName, 3) != 0 ||
            std::strncmp(n.resNum, R.curNum, 4) != 0 || n.insertion != R.curInsertion)
            break;
    }
    return R.nGathered;
}

i16 GetAtom(f64 coord[3], AtomRecord *atom, const char name[4], const char types[2], int nChars) {
    PdbReaderState &R = gPdbReader;
    std::memcpy(atom->name, name, 4);
    atom->name[4] = 0;
    atom->flags = 0;
    UpdateDonorAcceptor(&atom->flags, static_cast<u8>(types[0]), static_cast<u8>(types[1]));
    atom->element = FindElementSymbol(static_cast<u8>(types[0]), 0);
    for (int i = 0; i < kGenericAtoms; ++i) {
        GenericAtom &e = generic_aa[i];
        if (!e.name[0]) continue;
        if (std::strncmp(e.name, name, static_cast<std::size_t>(nChars)) != 0) continue;
        e.taken = true;
        if (e.x > 9999.98) {
            coord[0] = coord[1] = coord[2] = kUndefinedCoord;
            if (gMissingAtomWarning)
                LoadLog("Atom: %s for residue %s %s of chain '%c' was treated as missing (coord = "
                        "9999.99)\n",
                        atom->name, R.curName, R.curNum, R.curChain);
        } else {
            coord[0] = e.x;
            coord[1] = e.y;
            coord[2] = e.z;
        }
        atom->bfactor = e.bfactor;
        atom->occupancy = e.occupancy;
        atom->insertionCode = e.lineInsertion;
        return 0;
    }
    coord[0] = coord[1] = coord[2] = kUndefinedCoord;
    atom->bfactor = kBfactorUnknown;
    atom->occupancy = 100;
    atom->insertionCode = ' ';
    if (gMissingAtomWarning)
        LoadLog("Missing Atom: %s for residue %s %s of chain '%c'\n", atom->name, R.curName,
                R.curNum, R.curChain);
    return 1;
}

void Fill_Header(GroupRecord *g, u32 flags, u32 serial, char chain, const char *resName,
                 const char *resNum, u8 kind) {
    std::memset(g->name, 0, sizeof g->name);
    std::strncpy(g->name, resName, 3);
    // The writer prints residue numbers from 10000 in hybrid-36 ("A000" = 10000).
    std::snprintf(g->resNum, sizeof g->resNum, "%-4ld",
                  ReadResidueNumber(resNum, std::strlen(resNum)));
    g->codon = kCodonUnknown;
    g->chain = chain;
    g->kind = kind;
    g->flags = flags;
    const u32 bg = BackgroundColorIndex();
    g->sideColor = g->backboneColor = g->ribbonColor = g->surfaceColor = bg;
    g->labelColor = LabelColorIndex();
    g->bonds = nullptr;
    g->bondCount = 0;
    g->bondCapacity = 0;
    g->topology = kNoTopology;
    g->extraHydrogens = 0;
    g->firstSerial = serial;
    g->scratch = 0;
    g->points = nullptr;
    g->pointCount = 0;
    g->secondBlock = nullptr;
    g->loadedSS = 0;
    g->userSelection = 0;
    g->alignCounter = 0;
}

int AppendHydrogen(u16 group, const char name[4], f64 x, f64 y, f64 z, char insertion,
                   u16 occupancy, u16 bfactor) {
    LayerRecord &L = PDB[gPdbReader.layer];
    if (L.nbHydrogens >= L.hydrogenCapacity || !L.hydrogens) {
        // The table holds every hydrogen of the file. It grows by half its size (at least
        // 64 entries), so that a large file is not copied over and over; the finished
        // load trims it to the count.
        const u32 step = std::max<u32>(kHydrogenTableStep, L.hydrogenCapacity / 2);
        const u64 want64 = static_cast<u64>(L.hydrogenCapacity) + step;
        const u32 want = want64 > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(want64);
        void *block = (want > L.nbHydrogens)
                          ? std::realloc(L.hydrogens, std::size_t{want} * sizeof(HydrogenRecord))
                          : nullptr;
        if (!block) {
            gPdbReader.hydrogenOverflow = true;
            ++gPdbReader.hydrogensDropped;
            return 1;
        }
        L.hydrogens = static_cast<HydrogenRecord *>(block);
        L.hydrogenCapacity = want;
    }
    HydrogenRecord &h = L.hydrogens[L.nbHydrogens++];
    h = HydrogenRecord{};
    h.group = group;
    h.parentAtom = 0;
    std::memcpy(h.name, name, 4);
    h.x = x;
    h.y = y;
    h.z = z;
    h.insertionCode = static_cast<u8>(insertion);
    h.observed = 1;
    h.occupancy = occupancy;
    h.bfactor = bfactor;
    return 0;
}

u32 NewGroupDisplayFlags(u32 kept) {
    switch (gLoadProtPrefs.display) {
    case 0:
    case 1:
        return 0x1;
    case 2:
        return 0x3;
    case 3:
        return 0x20;
    default:
        return kept;
    }
}

u32 BackgroundColorIndex() {
    return Color2Index(Q3DbgColor);
}
u32 LabelColorIndex() {
    return gLabelColorIndex;
}
u32 PinkColorIndex() {
    RGBColor pink{65535, static_cast<u16>(0.43 * 65535), 65535};
    return Color2Index(pink);
}

} // namespace ormex
