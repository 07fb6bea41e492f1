// The MOL/SDF reader: each record of a MOL or SD file becomes one hetero group (a compound)
// of a compound-library layer, with its atoms, bonds and bond orders.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/frame_state.h"
#include "core/progress.h"
#include "core/reset.h"
#include "core/text_numbers.h"
#include "model/bbox.h"
#include "model/disulfide.h"
#include "model/hbond.h"
#include "model/layers.h"
#include "model/mol_reader.h"
#include "model/pdb_reader.h"
#include "model/records.h"
#include "model/view.h"
#include "platform/platform.h"

namespace ormex {

namespace {

// Group flags of new compounds; kept from one call to the next when the display style is
// not one of the four known ones.
u32 gMolDisplayFlags = 0x1;
void ResetMolReader() {
    gMolDisplayFlags = 0x1;
}
GlobalResetRegistrar gResetMolReader(&ResetMolReader, 50);

constexpr u32 kNamedFlags = kLayerBlinkPlus | kLayerBlinkMinus | kLayerCompoundLibrary |
                            kLayerRebuildTopology | kLayerRecomputeH;
constexpr u32 kClearedFlags =
    kLayerTemplate | kLayerWaters | kLayerAxes | kLayerSideWhenBackboneHidden;

struct MolAtom {
    f64 xyz[3];
    char symbol[4]; // as written in the file, at most 3 characters
};

struct MolBond {
    u16 a, b; // slots
    u16 order;
};

struct MolRecord {
    std::string name; // first 11 characters of the first line
    std::vector<MolAtom> atoms;
    std::vector<MolBond> bonds;
};

// Whether a field of a fixed-column line holds a tab (or another control character the
// number reader would skip as a blank): the columns of such a line no longer line up, so
// the field is not read as if it were a blank.
bool FieldHoldsControlBlank(const char *line, std::size_t len, std::size_t from,
                            std::size_t width) {
    for (std::size_t c = from; c < from + width && c < len; ++c)
        if (line[c] >= '\t' && line[c] <= '\r') return true;
    return false;
}

// A whole field of a fixed-column line of len characters as a count: digits with blanks
// around them, from 0 to hi; false for anything else (a sign, a letter, a tab, a NUL byte,
// nothing).
bool FieldCount(const char *line, std::size_t len, std::size_t from, std::size_t width, i64 hi,
                long *out) {
    i64 v = 0;
    if (FieldHoldsControlBlank(line, len, from, width) ||
        !FieldInteger(line, len, from, width, 0, hi, &v))
        return false;
    *out = static_cast<long>(v);
    return true;
}

// Whether the three-column count fields of a line from column `from` on, up to column `to`,
// are each left blank or hold a count (the fields a reader does not use, checked all the
// same: a field holding anything else shows a damaged line).
bool OtherCountsValid(const char *line, std::size_t len, std::size_t from, std::size_t to) {
    long v = 0;
    for (std::size_t c = from; c + 3 <= to; c += 3)
        if (FieldHoldsControlBlank(line, len, c, 3) ||
            (!FieldBlank(line, len, c, 3) && !FieldCount(line, len, c, 3, 999, &v)))
            return false;
    return true;
}

// Whether the reacting-centre field of a bond line (columns 19-21) is left blank or holds
// its code: -1 (not a centre), 0 or a sum of the flags 1, 2, 4 and 8.
bool ReactingCentreValid(const char *line, std::size_t len) {
    i64 v = 0;
    return !FieldHoldsControlBlank(line, len, 18, 3) &&
           (FieldBlank(line, len, 18, 3) || FieldInteger(line, len, 18, 3, -1, 15, &v));
}

// The fields of a bond line: the two atoms (columns 1-3, 4-6), the type (7-9), then the
// stereo, unused, topology and reacting-centre fields, each blank or a count; false when
// the line is no bond line.
bool ReadBondLine(const char *line, std::size_t len, long *a, long *b, long *type) {
    return FieldCount(line, len, 0, 3, 999, a) && FieldCount(line, len, 3, 3, 999, b) &&
           FieldCount(line, len, 6, 3, 999, type) && OtherCountsValid(line, len, 9, 18) &&
           ReactingCentreValid(line, len);
}

// A whole field as a real number; no NaN or infinity.
bool FieldCoordinate(const char *line, std::size_t len, std::size_t from, std::size_t width,
                     f64 *out) {
    f64 v = 0;
    if (!FieldReal(line, len, from, width, &v) || !(v > -1e30 && v < 1e30)) return false;
    *out = v;
    return true;
}

// The fields of an atom line: x, y and z (columns 1-10, 11-20, 21-30), the element symbol
// from column 32 on; false when the line is no atom line.
bool ReadAtomLine(const char *line, std::size_t len, MolAtom *a) {
    return FieldCoordinate(line, len, 0, 10, &a->xyz[0]) &&
           FieldCoordinate(line, len, 10, 10, &a->xyz[1]) &&
           FieldCoordinate(line, len, 20, 10, &a->xyz[2]) && len >= 32 &&
           std::sscanf(line + 31, "%3s", a->symbol) == 1;
}
// A counts line of at least one atom: every count field (up to the version) holds digits
// and blanks only.
bool IsCountsLine(const std::string &line) {
    long atoms = 0, bonds = 0;
    const char *c = line.data();
    const std::size_t n = line.size();
    return FieldCount(c, n, 0, 3, 999, &atoms) && FieldCount(c, n, 3, 3, 999, &bonds) &&
           atoms >= 1 && OtherCountsValid(c, n, 6, 33);
}

bool StartsWith(const char *line, const char *word) {
    return std::strncmp(line, word, std::strlen(word)) == 0;
}

// Base-36 digit.
char Digit36(int v) {
    return static_cast<char>(v < 10 ? '0' + v : 'A' + (v - 10));
}

// The four-column name of an atom: a blank, the symbol, blanks; numbered when the symbol
// occurs more than once in the record. Numbers that do not fit the four columns as digits
// are written as a letter and a base-36 digit (100 is "A0", 101 "A1", ...), so the first
// column stays blank and the element can be read back from the name.
std::string AtomName(const char *symbol, int number) {
    std::string s = symbol;
    if (s.size() > 3) s.resize(3);
    std::string name = " " + s;
    if (number > 0) {
        const std::size_t room = 4 - name.size();
        const std::string digits = std::to_string(number);
        if (digits.size() <= room) {
            name += digits;
        } else if (room >= 2 && number >= 100 && number - 100 < 26 * 36) {
            const int v = number - 100;
            name += static_cast<char>('A' + v / 36);
            name += Digit36(v % 36);
        } else if (room >= 1 && number < 36) {
            name += Digit36(number);
        } else {
            name.clear(); // no room: a generic name is made by the caller
        }
    }
    while (!name.empty() && name.size() < 4)
        name += ' ';
    return name;
}

// Names of all atoms of a record, unique within it.
std::vector<std::string> AtomNames(const std::vector<MolAtom> &atoms) {
    std::vector<std::string> names(atoms.size());
    std::vector<int> seen(atoms.size(), 0);
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        int count = 0, before = 0;
        for (std::size_t j = 0; j < atoms.size(); ++j)
            if (std::strcmp(atoms[i].symbol, atoms[j].symbol) == 0) {
                ++count;
                if (j < i) ++before;
            }
        names[i] = AtomName(atoms[i].symbol, count > 1 ? before + 1 : 0);
    }
    // Whatever is left without a name, or repeats an earlier name, gets "X" and a base-36
    // serial that no other name of the record holds.
    int serial = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        bool clash = names[i].empty();
        for (std::size_t j = 0; j < i && !clash; ++j)
            clash = names[j] == names[i];
        while (clash) {
            const int v = serial++;
            names[i] =
                std::string("X") + Digit36(v / 1296 % 36) + Digit36(v / 36 % 36) + Digit36(v % 36);
            clash = false;
            for (std::size_t j = 0; j < names.size() && !clash; ++j)
                clash = j != i && names[j] == names[i];
        }
    }
    return names;
}

// The layer name from a path: the file name (the whole path when its last '/' is its first
// character or there is none) without ".gz", cut to 31 characters, without a three-letter
// extension.
std::string MolLayerName(const char *path) {
    std::string name = path;
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos && slash != 0) name = name.substr(slash + 1);
    // A gzip file is named for the file it holds.
    if (name.size() > 3 && (name.ends_with(".gz") || name.ends_with(".GZ")))
        name.resize(name.size() - 3);
    if (name.size() > 31) name.resize(31);
    if (name.size() >= 5 && name[name.size() - 4] == '.') name.resize(name.size() - 4);
    return name;
}

enum class RecordRead { kRecord, kSkip, kEnd };

class MolFileReader {
  public:
    // linesBefore: the lines of the file before the stream's position (messages give line
    // numbers of the file).
    MolFileReader(std::FILE *f, std::vector<std::string> *problems, long linesBefore = 0)
        : f_(f), problems_(problems), line_(linesBefore) {}

    // Reads the next record into rec. kSkip: a damaged record, noted, the file is at the next
    // record; kEnd: nothing more to read (a record cut short is noted).
    RecordRead Next(MolRecord *rec) {
        char line[kLineMax];
        std::size_t len = 0;
        if (!ReadLine(line, &len)) return RecordRead::kEnd;
        ++number_;
        rec->atoms.clear();
        rec->bonds.clear();
        // Each record stands on its own: a "$$$$" line ends it wherever it comes, so a record
        // cut short never takes the lines of the next one as its own.
        if (EndsRecord(line)) {
            rec->name.clear();
            return EndedEarly(*rec, "before its counts line");
        }
        rec->name.assign(line, std::min<std::size_t>(std::strlen(line), 11));
        if (const std::size_t kept = HeaderCutBeforeNextMolecule(); kept > 0) {
            for (std::size_t k = 1; k < kept; ++k)
                ReadLine(line, &len);
            return CutByNextMolecule(*rec, "before its counts line");
        }
        char counts[kLineMax];
        std::size_t countsLen = 0;
        for (int k = 0; k < 3; ++k) {
            char *into = k == 2 ? counts : line;
            if (!ReadLine(into, k == 2 ? &countsLen : &len)) {
                if (rec->name.find_first_not_of(" \t") != std::string::npos)
                    Note(*rec, "the file ends before the record's counts line");
                return RecordRead::kEnd;
            }
            if (EndsRecord(into)) return EndedEarly(*rec, "before its counts line");
        }
        long nAtoms = 0, nBonds = 0;
        const long countsLine = line_;
        if (std::string_view(counts, countsLen).find("V3000") != std::string_view::npos)
            return Damaged(*rec, "V3000 records are not read");
        // Every count field of the line (up to the version) holds digits and blanks only.
        if (!FieldCount(counts, countsLen, 0, 3, 999, &nAtoms) ||
            !FieldCount(counts, countsLen, 3, 3, 999, &nBonds) || nAtoms < 1 ||
            !OtherCountsValid(counts, countsLen, 6, 33))
            return Damaged(*rec,
                           "its counts line (line " + std::to_string(line_) + ") is not valid");
        for (long i = 0; i < nAtoms; ++i) {
            const long at = NextLineOffset();
            if (!ReadLine(line, &len)) return CutShort(*rec);
            if (EndsRecord(line)) return EndedEarly(*rec, LinesOf(i, nAtoms, "atom"));
            MolAtom a{};
            if (!ReadAtomLine(line, len, &a)) {
                if (MoleculeBeginsOnLineRead(line, len, at))
                    return CutByNextMolecule(*rec, LinesOf(i, nAtoms, "atom"));
                return Damaged(*rec, "atom line " + std::to_string(i + 1) + " (line " +
                                         std::to_string(line_) + ") is not valid");
            }
            rec->atoms.push_back(a);
        }
        long repeats = 0, firstRepeat = 0;
        for (long i = 0; i < nBonds; ++i) {
            const long at = NextLineOffset();
            if (!ReadLine(line, &len)) return CutShort(*rec);
            if (EndsRecord(line)) return EndedEarly(*rec, LinesOf(i, nBonds, "bond"));
            // The next molecule's name line may read as a bond line ("100  1  1", "  1  3  1
            // 0  0  0  0"): where a molecule begins, the record is cut, whatever the line
            // reads as.
            if (MoleculeBeginsOnLineRead(line, len, at))
                return CutByNextMolecule(*rec, LinesOf(i, nBonds, "bond"));
            long a = 0, b = 0, type = 0;
            if (!ReadBondLine(line, len, &a, &b, &type))
                return Damaged(*rec, "bond line " + std::to_string(i + 1) + " (line " +
                                         std::to_string(line_) + ") is not valid");
            // A bond line that names an atom the record does not have is no bond of it.
            if (!IsAtomOf(a, nAtoms) || !IsAtomOf(b, nAtoms))
                return Damaged(*rec, "bond line " + std::to_string(i + 1) + " (line " +
                                         std::to_string(line_) + ") names atom " +
                                         std::to_string(IsAtomOf(a, nAtoms) ? b : a) +
                                         ", which the record of " + std::to_string(nAtoms) +
                                         " atoms does not have");
            if (a == b) {
                Note(*rec, "bond " + std::to_string(i + 1) + " joins atoms " + std::to_string(a) +
                               " and " + std::to_string(b) + " of a compound of " +
                               std::to_string(nAtoms) + " atoms: the bond was left out");
                continue;
            }
            const u16 sa = static_cast<u16>(a - 1), sb = static_cast<u16>(b - 1);
            const bool repeated =
                std::any_of(rec->bonds.begin(), rec->bonds.end(), [&](const MolBond &o) {
                    return (o.a == sa && o.b == sb) || (o.a == sb && o.b == sa);
                });
            if (repeated) {
                if (repeats++ == 0) firstRepeat = i + 1;
                continue;
            }
            rec->bonds.push_back({sa, sb, static_cast<u16>(type >= 1 && type <= 4 ? type : 0)});
        }
        // A counts line that gives fewer bonds than the record holds (cut short, a digit
        // lost) would leave the other bond lines unread without a word: the line after the
        // bonds must not be one more bond line of the record (two of its atoms). The record
        // ends where its counts end: a molecule beginning there (its name line may read as a
        // bond line) is the next record.
        if (const std::string *after = Peek(0)) {
            long a = 0, b = 0, type = 0;
            if (ReadBondLine(after->data(), after->size(), &a, &b, &type) && IsAtomOf(a, nAtoms) &&
                IsAtomOf(b, nAtoms) && !MoleculeBegins(false)) {
                ReadLine(line, &len);
                return Damaged(
                    *rec, "its counts line (line " + std::to_string(countsLine) + ") gives " +
                              std::to_string(nBonds) + " bond" + (nBonds == 1 ? "" : "s") +
                              ", but more bond lines follow (line " + std::to_string(line_) + ")");
            }
        }
        if (repeats)
            Note(*rec, std::to_string(repeats) + " bond line" + (repeats > 1 ? "s" : "") +
                           " repeat a bond read before (the first: bond " +
                           std::to_string(firstRepeat) +
                           "): each bond was kept once, with its first bond order");
        PassRestOfRecord(rec);
        return RecordRead::kRecord;
    }

    int Number() const { return number_; }
    // Where the next line to be read starts in the file (-1 when it cannot be told).
    long NextLineOffset() const { return ahead_.empty() ? std::ftell(f_) : ahead_.front().offset; }
    void Note(const MolRecord &rec, const std::string &what) {
        std::string name = rec.name;
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        problems_->push_back("record " + std::to_string(number_) +
                             (name.empty() ? "" : " (" + name + ")") + ": " + what);
    }

  private:
    // The next line of the file and its length (a NUL byte in it counts as a character);
    // false at the end of the file. Lines looked at ahead (Peek) come first.
    bool ReadLine(char *line, std::size_t *len) {
        if (!ahead_.empty()) {
            const std::string &next = ahead_.front().text;
            std::memcpy(line, next.data(), next.size());
            line[next.size()] = 0;
            *len = next.size();
            ahead_.pop_front();
            ++line_;
            return true;
        }
        if (!ReadRaw(line, len)) return false;
        ++line_;
        return true;
    }
    bool ReadRaw(char *line, std::size_t *len) {
        LineSource src(f_);
        const LineRead r = ReadTextLine(src, line, kLineMax);
        if (!r.got) return false;
        *len = r.length;
        return true;
    }
    // The k-th line after the last one read (0: the next one), read ahead without being
    // taken; null past the end of the file.
    const std::string *Peek(std::size_t k) {
        char line[kLineMax];
        std::size_t len = 0;
        while (ahead_.size() <= k) {
            const long at = std::ftell(f_);
            if (!ReadRaw(line, &len)) return nullptr;
            ahead_.push_back({std::string(line, len), at});
        }
        return &ahead_[k].text;
    }
    // Whether the next line begins a molecule: three lines on (after its name line, its
    // program line and its comment line, none of them a "$$$$" line) comes a counts line. A
    // counts line without "V2000" counts where data items are expected (anyVersion); elsewhere,
    // where the lines of a record may hold anything (a bond line reads as a counts line), only
    // when its first atom line follows it.
    bool MoleculeBegins(bool anyVersion) { return MoleculeBeginsAt(0, anyVersion); }
    // The same for the from-th line after the last one read (0: the next one).
    bool MoleculeBeginsAt(std::size_t from, bool anyVersion) {
        for (std::size_t k = from; k < from + 3; ++k) {
            const std::string *l = Peek(k);
            if (!l || EndsRecord(l->c_str())) return false;
        }
        const std::string *counts = Peek(from + 3);
        if (!counts || EndsRecord(counts->c_str())) return false;
        if (!IsCountsLine(*counts)) return false;
        if (anyVersion || counts->find("V2000") != std::string::npos) return true;
        // A counts line without its version begins a molecule where its first atom line
        // follows it (bond lines read as counts lines, but never as atom lines).
        const std::string *atom = Peek(from + 4);
        MolAtom first{};
        return atom && ReadAtomLine(atom->data(), atom->size(), &first);
    }
    // The rest of a record after its bond lines (or after the line that showed it damaged):
    // its property lines up to "M  END", then its data items (a "> <NAME>" header line, the
    // value lines, a blank line), up to and including the "$$$$" line that ends it. A record
    // whose "$$$$" line is missing ends where the next molecule begins (MoleculeBegins), so
    // the next molecule is read as a record of its own; with rec, a note names the record.
    void PassRestOfRecord(const MolRecord *rec) {
        enum class Part { kProperties, kItemExpected, kItemValue } part = Part::kProperties;
        char line[kLineMax];
        std::size_t len = 0;
        for (;;) {
            const std::string *next = Peek(0);
            if (!next) return; // the end of the file ends the record
            if (EndsRecord(next->c_str())) {
                ReadLine(line, &len);
                return;
            }
            const bool itemExpected = part == Part::kItemExpected;
            if (!(itemExpected && IsItemHeader(*next)) && MoleculeBegins(itemExpected)) {
                if (rec)
                    Note(*rec, "its \"$$$$\" line is missing: it ends where the next molecule "
                               "begins (line " +
                                   std::to_string(line_ + 1) + ")");
                return;
            }
            ReadLine(line, &len);
            const bool blank =
                std::string_view(line, len).find_first_not_of(" \t\r") == std::string_view::npos;
            if (part == Part::kProperties && StartsWith(line, "M  END"))
                part = Part::kItemExpected;
            else if (part == Part::kItemExpected && IsItemHeader(std::string(line, len)))
                part = Part::kItemValue;
            else if (part == Part::kItemValue && blank)
                part = Part::kItemExpected;
        }
    }
    static bool IsItemHeader(const std::string &line) { return !line.empty() && line[0] == '>'; }
    // Whether n is the number of one of the record's atoms.
    static bool IsAtomOf(long n, long atoms) { return n >= 1 && n <= atoms; }
    RecordRead Damaged(const MolRecord &rec, const std::string &what) {
        Note(rec, what + "; the record was left out");
        PassRestOfRecord(nullptr);
        return RecordRead::kSkip;
    }
    static bool EndsRecord(const char *line) { return StartsWith(line, "$$$$"); }
    // "after 1 of its 3 atom lines"
    static std::string LinesOf(long read, long count, const char *what) {
        return "after " + std::to_string(read) + " of its " + std::to_string(count) + " " + what +
               " line" + (count == 1 ? "" : "s");
    }
    // The "$$$$" just read ends a record that is not whole: it is left out, and the next
    // record begins on the next line.
    RecordRead EndedEarly(const MolRecord &rec, const std::string &where) {
        Note(rec, "it ends (\"$$$$\" on line " + std::to_string(line_) + ") " + where +
                      "; the record was left out");
        return RecordRead::kSkip;
    }
    // After a record's name line: whether the record is cut inside its header, the next
    // molecule beginning on one of the three lines that should be its program, comment and
    // counts lines (the line where its counts line should be is none, or one without its
    // version, and three lines after one of them comes a counts line of version V2000, or one
    // without a version followed by its first atom line). The number of the line, counted
    // from 1 after the name line, where the next molecule begins; 0 when the header is not
    // cut so (a "$$$$" line or the end of the file among those lines is said as before).
    std::size_t HeaderCutBeforeNextMolecule() {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::string *l = Peek(k);
            if (!l || EndsRecord(l->c_str())) return 0;
        }
        // The record's own counts line; one without its version may be the next record's name
        // line that reads as one ("  1  2  1  0  0  0  0"), where a molecule begins.
        const std::string &counts = *Peek(2);
        if (counts.find("V3000") != std::string::npos ||
            (IsCountsLine(counts) && counts.find("V2000") != std::string::npos))
            return 0;
        for (std::size_t k = 0; k < 3; ++k)
            if (MoleculeBeginsAt(k, false)) return k + 1;
        return 0;
    }
    // Whether the record in progress is cut before the line just read (line, len, from the
    // file's offset at): a molecule begins there (a counts line of version V2000 three lines
    // on, or one without a version followed by its first atom line: the lines of a damaged
    // atom or bond block may hold anything, and a name line may read as a bond line). If so,
    // the line is given back, to be read again as the next record's name line.
    bool MoleculeBeginsOnLineRead(const char *line, std::size_t len, long at) {
        ahead_.push_front({std::string(line, len), at});
        --line_;
        if (MoleculeBegins(false)) return true;
        ahead_.pop_front();
        ++line_;
        return false;
    }
    // The record is cut where the next molecule begins, on the line after the last one read:
    // it is left out, and that molecule is read as the next record, whole.
    RecordRead CutByNextMolecule(const MolRecord &rec, const std::string &where) {
        Note(rec, "it is cut " + where + " (its last line is line " + std::to_string(line_) +
                      "): the next molecule begins on line " + std::to_string(line_ + 1) +
                      "; the record was left out");
        return RecordRead::kSkip;
    }
    RecordRead CutShort(const MolRecord &rec) {
        Note(rec, "the file ends inside the record; the record was left out");
        return RecordRead::kEnd;
    }

    std::FILE *f_;
    std::vector<std::string> *problems_;
    int number_ = 0;
    long line_ = 0; // the lines read (the number of the last one)
    struct Ahead {
        std::string text;
        long offset; // where the line starts in the file
    };
    std::deque<Ahead> ahead_; // lines read from the file ahead of line_, in order
};

// Adds the record as group g of the layer; false when memory is short (nothing kept).
bool AddCompound(i16 layer, u16 g, const MolRecord &rec) {
    const u32 slots = static_cast<u32>(rec.atoms.size()) + 1; // one spare slot
    GroupRecord *G = NewGroupAt(layer, g, slots, slots);
    if (!G) return false;
    u32 flags = gMolDisplayFlags | kGroupPolar;
    const char *n = rec.name.c_str();
    if (StartsWith(n, "SOL") || StartsWith(n, "HOH") || StartsWith(n, "WAT"))
        flags |= kGroupSolvent;
    Fill_Header(G, flags, 0, ' ', "", "", kKindHetero);
    std::memset(G->name, 0, sizeof G->name);
    std::memcpy(G->name, rec.name.data(), std::min<std::size_t>(rec.name.size(), 11));
    std::snprintf(G->resNum, sizeof G->resNum, "%s", "       ");
    G->atomCount = static_cast<u16>(rec.atoms.size());
    AtomRecord *A = PDB[layer].atoms[g];
    const std::vector<std::string> names = AtomNames(rec.atoms);
    for (std::size_t s = 0; s < rec.atoms.size(); ++s) {
        const MolAtom &m = rec.atoms[s];
        AtomRecord &a = A[s];
        std::memcpy(a.name, names[s].data(), 4);
        a.name[4] = 0;
        const char second = m.symbol[1] ? m.symbol[1] : ' ';
        a.element = FindElementSymbol(static_cast<u8>(m.symbol[0]), second);
        a.bfactor = 10000;
        a.occupancy = 0;
        a.insertionCode = ' ';
        a.flags = 0;
        if (!m.symbol[1]) UpdateDonorAcceptor(&a.flags, static_cast<u8>(m.symbol[0]), '_');
        for (int k = 0; k < 3; ++k)
            G->coords()[s][k] = m.xyz[k];
    }
    // The spare slot holds no atom.
    for (int k = 0; k < 3; ++k)
        G->coords()[rec.atoms.size()][k] = kUndefinedCoord;
    for (const MolBond &b : rec.bonds) {
        const BondRecord r{b.a, b.b, g, b.order, 0};
        if (AppendBond(G, r) != BondAppend::kAdded) break; // a failed growth drops the bond
    }
    return true;
}

} // namespace

long SdRecordStart(std::FILE *f, long offset) {
    if (!f || offset < 0) return -1;
    std::rewind(f);
    std::vector<std::string> problems; // said by the load of the record, not here
    MolFileReader reader(f, &problems);
    MolRecord rec;
    for (;;) {
        const long start = reader.NextLineOffset();
        if (start < 0) return -1;
        const RecordRead r = reader.Next(&rec);
        const long end = reader.NextLineOffset();
        // A record cut short by the end of the file holds the rest of it.
        if (r == RecordRead::kEnd || end < 0 || offset < end) return start;
    }
}

void SetMultipleBondNeighbours(GroupRecord *G) {
    if (!G || !G->bonds) return;
    for (u32 k = 0; k < G->bondCount; ++k) {
        BondRecord &B = G->bonds[k];
        if (B.order < 2 || B.order > 4) continue;
        B.planeAtom = 0;
        for (u32 j = 0; j < G->bondCount; ++j) {
            if (j == k) continue;
            const BondRecord &O = G->bonds[j];
            if (O.atom == B.atom || O.atom == B.partnerAtom) {
                B.planeAtom = O.partnerAtom;
                break;
            }
            if (O.partnerAtom == B.atom || O.partnerAtom == B.partnerAtom) {
                B.planeAtom = O.atom;
                break;
            }
        }
    }
}

i16 Load_mol(i16 layer, const char *path, std::FILE *stream, u8 allRecords, u8 newLayer) {
    if (layer < 0 || layer >= kMaxLayers) return 1;
    LayerRecord &L = PDB[layer];
    std::FILE *f = stream;
    std::string shownName = L.name;
    DocumentFile doc; // the file read for a path (the expanded copy of a gzip file)
    if (path) {
        // The layer keeps the absolute path whole or not at all.
        const std::string absolute = AbsolutePath(path);
        if (!PathFitsOrSay(absolute)) return 1;
        static_assert(sizeof(LayerRecord::path) >= kPathMax);
        std::memcpy(L.path, absolute.c_str(), absolute.size() + 1);
        L.folder = 0;
        L.volume = 0;
        const std::string name = MolLayerName(path);
        std::snprintf(L.name, sizeof L.name, "%s", name.c_str());
        // Messages name the file.
        const char *slash = std::strrchr(path, '/');
        shownName = slash ? slash + 1 : path;
        // A gzip file (known by its first bytes) is expanded into the temporary folder
        // first, within the limit of expanded documents; Esc or a quit signal stops it.
        doc = PrepareDocument(path, "tmpunzip.sdf");
        if (doc.problem != DocumentProblem::kNone) {
            ShowMessage(DocumentProblemText(doc, path).c_str(), 0);
            return 1;
        }
        std::string why;
        f = OpenRegularFile(doc.readPath.c_str(), &why);
        if (!f) {
            const std::string text =
                std::string("Cannot open file: ") + path + (why.empty() ? "" : " (" + why + ")");
            ShowMessage(text.c_str(), 0);
            if (doc.expanded) std::remove(doc.readPath.c_str());
            return 1;
        }
    }
    if (!f) return 1;
    // The expanded copy of a gzip file goes once it is read.
    const auto closeFile = [&] {
        if (!path) return;
        std::fclose(f);
        if (doc.expanded) std::remove(doc.readPath.c_str());
    };
    if (shownName.empty()) shownName = "SD record";
    gMolDisplayFlags = NewGroupDisplayFlags(gMolDisplayFlags);
    if (newLayer) {
        L.nbGroups = 0;
        L.nbHbonds = 0;
        L.nbHydrogens = 0;
        if (AllocateMemoryForNewLayer(layer) != 0) {
            closeFile();
            return 1;
        }
    }
    const u16 firstNew = L.nbGroups;
    std::vector<std::string> problems;
    // A record read from the middle of a file is named by the file's line numbers.
    MolFileReader reader(f, &problems, path ? 0 : LinesBefore(f));
    MolRecord rec;
    bool memoryShort = false;
    // A long job polled at each compound: Esc in its window or a quit signal stops the load,
    // and what was read is dropped with the layer.
    LongJob job(5);
    std::error_code sizeError;
    const f64 fileSize =
        path ? static_cast<f64>(std::filesystem::file_size(doc.readPath, sizeError)) : 0.0;
    const f64 total = sizeError ? 0.0 : fileSize;
    bool stopped = false;
    for (;;) {
        const long at = std::ftell(f);
        if (job.Cancelled(total, at < 0 ? 0.0 : static_cast<f64>(at))) {
            stopped = true;
            break;
        }
        if (!allRecords && reader.Number() >= 1) break;
        const RecordRead r = reader.Next(&rec);
        if (r == RecordRead::kEnd) break;
        if (r == RecordRead::kSkip) continue;
        if (L.nbGroups >= 65533) {
            reader.Note(rec, "the layer holds its largest number of groups; the rest of the file "
                             "was not loaded");
            break;
        }
        if (!AddCompound(layer, L.nbGroups, rec)) {
            memoryShort = true;
            continue;
        }
        ++L.nbGroups;
    }
    job.End();
    closeFile();
    if (stopped) return 1; // stopped: no message (Esc was the user's, a quit ends the program)
    if (memoryShort) problems.push_back("memory is short: some compounds were not loaded");
    for (u32 g = firstNew; g < L.nbGroups; ++g)
        SetMultipleBondNeighbours(L.groups[g]);
    if (!problems.empty()) {
        std::string text = shownName + ": ";
        const std::size_t shown = std::min<std::size_t>(problems.size(), 5);
        for (std::size_t k = 0; k < shown; ++k)
            text += (k ? "; " : "") + problems[k];
        if (problems.size() > shown)
            text += "; and " + std::to_string(problems.size() - shown) + " more";
        if (text.size() > 900) text = text.substr(0, 897) + "...";
        ShowMessage(text.c_str(), 0);
    }
    if (L.nbGroups == firstNew) {
        if (problems.empty()) {
            const std::string text =
                shownName + ": no compound could be read (this is not a MOL or SD file).";
            ShowMessage(text.c_str(), 0);
        }
        return 1;
    }
    RecomputeBBox(layer);
    CurViewDir = 0;
    L.flags |= kLayerNewFlags;
    L.drawOrder = NewLayerDrawRank(layer);
    CurTool = 3;
    L.flags |= kNamedFlags;
    L.flags &= ~kClearedFlags;
    UpdateSSbonds(layer);
    return 0;
}

} // namespace ormex
