// The PDB writer: preamble, ATOM / HETATM / TER lines, CONECT lines, the tag records and the
// end record of one layer or a run of layers, appended to a file through a staged copy.
#include "model/pdbwrite_output.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/progress.h"
#include "core/reset.h"
#include "core/write_failures.h"
#include "model/records.h"
#include "model/serials.h"
#include "model/tags.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

const char *const kOrmexWebAddress = "https://www.ormex.org";
u32 gMergeByColumnStartingAtomNumber = 1;

namespace {

void ResetWriterGlobals() {
    gMergeByColumnStartingAtomNumber = 1;
    ClearDumpedColor();
}
GlobalResetRegistrar gResetWriter(&ResetWriterGlobals, 50);

const char *const kMergeTempName = "ormex_cnct_merge.tmp";

// The five columns of FormatSerial written into text, which is returned: no string per
// atom line.
const char *SerialText(u32 serial, char (&text)[6]) {
    return EncodeHybrid36(static_cast<long>(serial), 5, text);
}

// The output of one call, staged in a temporary file beside the target: the target's
// present content is copied first, the new text appended, and the temporary file replaces
// the target only when everything was written and closed without error. A target that is
// the temporary file of a save in progress (the script's and the menus' saves hand the
// writer one) is staged already: the text is appended to it in place, and a failure cuts it
// back to where this call started; the save in progress puts it in place or drops it.
class StagedAppend {
  public:
    StagedAppend() = default;
    ~StagedAppend() {
        if (!committed_) inPlace_.CutBack();
    }
    StagedAppend(const StagedAppend &) = delete;
    StagedAppend &operator=(const StagedAppend &) = delete;

    bool Open(const char *target) {
        const int staged = StagingFileDescriptor(target);
        if (staged >= 0) return inPlace_.Start(staged) || Fail();
        if (!file_.Open(target)) return Fail();
        struct stat st {};
        // Only a target that is not there is a new file: one that cannot be looked at (a path
        // too long, a folder that cannot be searched) is never replaced by the appended part.
        if (::stat(target, &st) != 0) return errno == ENOENT || Fail();
        FILE *in = std::fopen(target, "rb");
        if (!in) return Fail();
        char buf[65536];
        std::size_t n;
        bool ok = true;
        while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0)
            ok = WriteAllToFd(file_.Fd(), buf, n);
        if (std::ferror(in)) ok = false;
        if (!ok) error_ = errno;
        std::fclose(in);
        return ok || Fail();
    }

    // Appends text to the staged file; false on failure (the staged file is then dropped).
    bool Append(const std::string &text) {
        if (Fd() < 0) return false;
        return WriteAllToFd(Fd(), text.data(), text.size()) || Fail();
    }

    // The size of the staged file (where the next Append writes); -1 when not open.
    off_t Mark() const { return Fd() < 0 ? -1 : ::lseek(Fd(), 0, SEEK_END); }

    // Drops what was appended after `mark`; false on failure (the staged file is then dropped).
    bool Rewind(off_t mark) {
        if (Fd() < 0 || mark < 0) return false;
        return (::ftruncate(Fd(), mark) == 0 && ::lseek(Fd(), mark, SEEK_SET) == mark) || Fail();
    }

    // Appends text and puts the result in place of the target (or, in place, leaves it to the
    // save in progress); false on any failure (the target is then untouched).
    bool Commit(const std::string &text) {
        if (!Append(text)) return false;
        if (inPlace_.Fd() >= 0) {
            committed_ = true;
            return true;
        }
        if (!file_.Commit()) {
            error_ = errno;
            return false;
        }
        return true;
    }

    // Why the last step failed.
    std::string Reason() const { return error_ ? std::strerror(error_) : "unknown error"; }

  private:
    int Fd() const { return inPlace_.Fd() >= 0 ? inPlace_.Fd() : file_.Fd(); }
    bool Fail() {
        if (!error_) error_ = errno;
        if (inPlace_.Fd() >= 0)
            inPlace_.CutBack(); // takes out what this call appended and writes no more
        else
            file_.Abandon();
        return false;
    }
    AtomicFile file_;
    InPlaceAppend inPlace_; // the save in progress, appended to in place
    bool committed_ = false;
    int error_ = 0;
};

// The calls between BeginPdbOutputBatch and EndPdbOutputBatch on the batch's target share
// one staged file: opened (the target's content copied) by the first call, put in place once.
struct OutputBatch {
    bool active = false;
    std::string target;
    bool opened = false;
    std::unique_ptr<StagedAppend> file;
};
OutputBatch gBatch;

// Appends text to a file in place, checking every step (the merge file of the temp folder).
bool AppendToFile(const std::string &path, const std::string &text) {
    FILE *f = std::fopen(path.c_str(), "ab");
    if (!f) return false;
    bool ok = text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = ok && std::fflush(f) == 0;
    return std::fclose(f) == 0 && ok;
}

// One atom-name column: NUL shows as a blank.
char NameChar(const char *name, int i) {
    return name[i] ? name[i] : ' ';
}

// The insertion-code column: a letter, else a blank.
char InsertionColumn(char code) {
    return (code >= 'A' && code <= 'Z') ? code : ' ';
}

// The first three characters of a residue name (a shorter name right-justified, as "%3s").
std::string ResName3(const char *name) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%3.3s", name);
    return buf;
}

int ResNumber(const char *resNum) {
    return std::atoi(resNum);
}

bool PassesUnmovedTest(const LayerRecord &L) {
    return std::trunc(L.frame.p[0][0] + 0.000001) == 1.0 &&
           std::trunc(L.frame.p[1][1] + 0.000001) == 1.0 &&
           std::trunc(L.frame.p[2][2] + 0.000001) == 1.0;
}

// The two REMARK lines this writer puts first: a file saved, reopened and saved again
// gets them once, not once more per save.
bool IsOwnRemark(const char *line) {
    if (std::strncmp(line, "REMARK    File generated by Ormex", 33) == 0) return true;
    return std::strncmp(line, "REMARK    ", 10) == 0 &&
           std::strcmp(line + 10, kOrmexWebAddress) == 0;
}

// Copies the kept header file "header%d.txt" of the temp folder (without the program's own
// REMARK lines); nothing when missing.
void CopyHeader(std::string &out, i32 headerNumber) {
    char name[32];
    std::snprintf(name, sizeof name, "header%d.txt", static_cast<int>(headerNumber));
    char path[kPathMax];
    SetFilePathInLocal(path, gTempParID, name);
    if (!path[0]) return;
    FILE *f = std::fopen(path, "rb");
    if (!f) return;
    char line[kLineMax];
    while (myfgets(f, line) == 0) {
        if (IsOwnRemark(line)) continue;
        out += line;
        out += '\n';
    }
    std::fclose(f);
}

// Whether residue g is not linked to residue g + 1 of its chain although the reader would
// link them by distance (a link broken by the user).
bool BrokenLinkAfter(const LayerRecord &L, u32 g) {
    if (g + 1 >= L.nbGroups) return false;
    const GroupRecord *G = L.groups[g];
    const GroupRecord *N = L.groups[g + 1];
    if (!G || !N || (G->flags & kGroupBondedNext) || G->chain != N->chain) return false;
    if (!IsAminoAcidKind(G->kind) || !IsAminoAcidKind(N->kind)) return false;
    if ((G->flags | N->flags) & (kGroupHHT | kGroupOXT)) return false;
    if (G->atomCount <= 2 || N->atomCount == 0) return false;
    return DefinedWithin2(G->coords()[2], N->coords()[0], 4.0);
}

// CONECT lines of one layer (after its atom lines). Atoms are named by the serials the
// writer gave them (WrittenSerials); a bond of an atom left out (no position) is not named.
void WriteConectLines(std::string &out, i16 layer, u8 allGroups) {
    const LayerRecord &L = PDB[layer];
    // The serials of each group, made when a bond first names the group.
    std::vector<std::vector<u32>> serialsOf(L.groups ? L.nbGroups : 0);
    std::vector<bool> made(serialsOf.size(), false);
    auto serialOf = [&](u32 g, u32 slot) -> u32 {
        if (!made[g]) {
            serialsOf[g] = WrittenSerials(*L.groups[g]);
            made[g] = true;
        }
        return slot < serialsOf[g].size() ? serialsOf[g][slot] : 0;
    };
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G || !(allGroups || (G->flags & kGroupSelected))) continue;
        if (!G->bonds || G->bondCount == 0 || G->kind == kKindUnknownAA ||
            (G->flags & (kGroupHHT | kGroupOXT)))
            continue;
        u32 b = 0;
        while (b < G->bondCount) {
            const u16 atom = G->bonds[b].atom;
            u32 end = b;
            while (end < G->bondCount && G->bonds[end].atom == atom)
                ++end;
            const u32 own = serialOf(g, atom);
            // The run b..end-1 of bonds of this atom, four partners a line.
            for (u32 first = b; own != 0 && first < end; first += 4) {
                std::string line = "CONECT" + FormatSerial(own);
                bool named = false;
                for (u32 k = first; k < end && k < first + 4; ++k) {
                    const BondRecord &B = G->bonds[k];
                    if (B.partnerGroup >= L.nbGroups || !L.groups[B.partnerGroup]) continue;
                    const GroupRecord *P = L.groups[B.partnerGroup];
                    if (B.partnerGroup != g && !allGroups && !(P->flags & kGroupSelected)) continue;
                    const u32 partner = serialOf(B.partnerGroup, B.partnerAtom);
                    if (partner == 0) continue;
                    line += FormatSerial(partner);
                    named = true;
                }
                if (!named) continue;
                if (line.size() < 45) line.append(45 - line.size(), ' ');
                out += line;
                out += '\n';
            }
            b = end;
        }
    }
}

// The text of one call goes to the staged file in blocks of about this size, so that a
// save holds one block in memory whatever the size of the layer. (A buffer of the whole
// text, grown by doubling, was copied at each doubling into pages the kernel had to hand
// out afresh: past glibc's largest mmap threshold, 32 MiB, every save paid for new pages,
// and saving grew faster than the atoms. A block of 1 MiB was 256 fresh pages to touch, a
// quarter of the page faults of a run that opens and saves one entry; 64 KiB is 16, for 16
// writes per MiB of text.)
constexpr std::size_t kSpillBytes = 64 << 10;

struct AtomWriter {
    AtomWriter(std::string &o, u16 f, u32 firstSerial, StagedAppend &s)
        : out(o), flavour(f), serial(firstSerial), sink(s) {}
    std::string &out;
    u16 flavour;
    u32 serial;
    char lastChain = '?';
    bool hhtPending = false;
    f64 hht[2][3] = {};
    std::string prevName; // three-letter name of the group written before (for OXT)
    std::string refused;  // the first atom whose coordinates cannot be written, and why
    StagedAppend &sink;   // where `out` goes
    bool sinkFailed = false;

    // Hands `out` to the staged file once it holds a block. Once an atom was refused
    // nothing more is written (the call writes nothing) and the text is dropped.
    void Spill() {
        if (out.size() < kSpillBytes) return;
        if (refused.empty() && !sinkFailed) sinkFailed = !sink.Append(out);
        out.clear();
    }

    // Whether p can be written: a coordinate that is not finite, or that the eight columns
    // of the format cannot hold so that it reads back as itself (-999.999 to 9999.980; the
    // reader takes more as unknown), is refused and the first such atom is noted. Unknown
    // positions (the 9e99 marker) are not refused: their atoms are left out (HasNoAtomLine).
    bool Writable(const char name[4], const std::string &res, char chain, int resNum,
                  const f64 p[3]) {
        const bool finite = std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
        if (finite && IsUndefinedCoord(p)) return true; // left out by the caller
        for (int k = 0; k < 3; ++k) {
            const f64 v = p[k];
            const char *why = nullptr;
            if (!std::isfinite(v))
                why = "is not a finite number";
            else if (v <= -999.9995 || v >= 9999.9805)
                why = "does not fit the columns of a PDB file (-999.999 to 9999.980)";
            if (!why) continue;
            if (refused.empty()) {
                char text[200];
                std::snprintf(
                    text, sizeof text,
                    "atom '%c%c%c%c' of %s %d chain '%c' has a coordinate (%c = %.10g) that %s",
                    NameChar(name, 0), NameChar(name, 1), NameChar(name, 2), NameChar(name, 3),
                    res.c_str(), resNum, chain, "xyz"[k], v, why);
                refused = text;
            }
            return false;
        }
        return true;
    }

    // One line of an atom that can be written (a refused or unplaced one adds nothing);
    // occupancy and B-factor in hundredths.
    void Line(const char *record, const char name[4], const std::string &res, char chain,
              int resNum, char ins, const f64 p[3], u16 occupancy, u16 bfactor, const char *tail) {
        if (!Writable(name, res, chain, resNum, p) || HasNoAtomLine(p)) return;
        const char columns[4] = {NameChar(name, 0), NameChar(name, 1), NameChar(name, 2),
                                 NameChar(name, 3)};
        char serialText[6];
        AppendAtomLine(out, record, SerialText(serial, serialText), columns, res.c_str(), chain,
                       resNum, ins, p, occupancy / 100.0, bfactor / 100.0, tail);
        ++serial;
    }

    void AtomLine(const char *record, const char name[4], const std::string &res, char chain,
                  int resNum, char ins, const f64 p[3], u16 occupancy, u16 bfactor) {
        Line(record, name, res, chain, resNum, ins, p, occupancy, bfactor,
             flavour == 0 ? "" : "      X ");
    }

    // A hydrogen-table line; ins is the insertion code of its residue, so that it comes back
    // on that residue. Occupancy and B-factor in hundredths, as AtomLine.
    void HydrogenLine(const char name[4], const std::string &res, char chain, int resNum, char ins,
                      f64 x, f64 y, f64 z, u16 occupancy, u16 bfactor) {
        const f64 p[3] = {x, y, z};
        Line("ATOM  ", name, res, chain, resNum, InsertionColumn(ins), p, occupancy, bfactor, "");
    }

    // A TER record after the residue res of chain; it takes a serial, as an atom line.
    void TerLine(const std::string &res, char chain, int resNum) {
        char serialText[6], number[5];
        AppendFormat(out, "TER   %5s      %3s %c%4s%40s\n", SerialText(serial, serialText),
                     res.c_str(), chain, EncodeHybrid36(resNum, 4, number), "");
        ++serial;
    }

    void Layer(i16 layer, u8 allGroups, LongJob &job) {
        LayerRecord &L = PDB[layer];
        // The hydrogen-table entries of each group, in table order.
        std::vector<std::vector<u32>> hydrogensOf;
        if (flavour == 0 && L.nbHydrogens && L.hydrogens) {
            hydrogensOf.resize(L.nbGroups);
            for (u32 h = 0; h < L.nbHydrogens; ++h)
                if (L.hydrogens[h].group < L.nbGroups)
                    hydrogensOf[L.hydrogens[h].group].push_back(h);
        }
        for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
            Spill();
            // Stopping is not offered. A save goes on after a quit signal too, since the
            // unsaved layers are kept through this writer then.
            job.Progress(L.nbGroups, g);
            GroupRecord *G = L.groups[g];
            if (!G) continue;
            if (!allGroups && !(G->flags & kGroupSelected)) {
                hhtPending = false;
                continue;
            }
            if (G->flags & kGroupHHT) {
                if (g + 1 < L.nbGroups && G->atomCount >= 2) {
                    std::memcpy(hht[0], G->coords()[0], sizeof hht[0]);
                    std::memcpy(hht[1], G->coords()[1], sizeof hht[1]);
                    hhtPending = true;
                }
                continue;
            }
            G->firstSerial = serial;
            const bool pseudo = G->flags & (kGroupHHT | kGroupOXT);
            const bool oxt = G->flags & kGroupOXT;
            if (flavour != 0 && G->kind > 'Y') {
                hhtPending = false;
                continue;
            }
            if (flavour == 2 && G->chain != lastChain && lastChain != '?') out += "TER\n";
            lastChain = G->chain;

            const int slots = static_cast<int>(AtomLineSlots(*G));
            const bool het = G->kind == kKindHetero || (G->kind == kKindUnknownAA && !pseudo);
            const std::string ownName = ResName3(G->name);
            const std::string res = oxt ? (prevName.empty() ? ownName : prevName) : ownName;
            const int resNum = ResNumber(G->resNum);
            const AtomRecord *A = L.atoms ? L.atoms[g] : nullptr;
            for (int s = 0; s < slots && A; ++s) {
                char name[4];
                if (oxt) {
                    std::memcpy(name, " OXT", 4);
                } else {
                    for (int k = 0; k < 4; ++k)
                        name[k] = A[s].name[k];
                    if (flavour == 1 && G->kind == 'I' && std::strncmp(name + 1, "CD1", 3) == 0)
                        name[3] = ' ';
                }
                AtomLine(het ? "HETATM" : "ATOM  ", name, res, G->chain, resNum,
                         InsertionColumn(A[s].insertionCode), G->coords()[s], A[s].occupancy,
                         A[s].bfactor);
            }
            if (oxt) TerLine(res, G->chain, resNum);
            prevName = res;
            // The hydrogens of hetero groups, waters and modified residues (groups written as
            // HETATM) are atoms of their groups and were written with them; they stay in the
            // hydrogen table only.
            if (!hydrogensOf.empty() && !het) {
                for (u32 h : hydrogensOf[g]) {
                    const HydrogenRecord &H = L.hydrogens[h];
                    char name[4];
                    std::memcpy(name, H.name, 4);
                    if (hhtPending && H.parentAtom == 0) std::memcpy(name, "1H  ", 4);
                    // a hydrogen without a position (those of a raw sequence) is left out;
                    // one read from a file keeps the occupancy and B-factor it was read with,
                    // a placed one is written with 1.00 and 99.99 (unknown)
                    HydrogenLine(name, ownName, G->chain, resNum,
                                 static_cast<char>(H.insertionCode), H.x, H.y, H.z,
                                 H.observed ? H.occupancy : u16{100},
                                 H.observed ? H.bfactor : kBfactorUnknown);
                }
            }
            if (hhtPending) {
                // The two hydrogens are placed, not observed: 1.00 and 99.99 like every placed
                // hydrogen, which the reopened file's table keeps for them (they took the
                // occupancy of the line before them, 0.00 after a side chain observed at 0.00,
                // and a second save wrote 1.00).
                const char ins = slots > 0 && A ? A[0].insertionCode : ' ';
                // the hydrogens of an N-terminal group without a position (a model's residue
                // no template covers) are not written: they are computed, not observed
                for (int k = 0; k < 2; ++k)
                    HydrogenLine(k == 0 ? "2H  " : "3H  ", ownName, G->chain, resNum, ins,
                                 hht[k][0], hht[k][1], hht[k][2], 100, kBfactorUnknown);
            }
            hhtPending = false;
            // A link the user broke between residues close enough to be linked again on
            // reading: a TER record keeps it broken.
            if (flavour == 0 && BrokenLinkAfter(L, g)) TerLine(ownName, G->chain, resNum);
        }
    }
};

// The seven passes over the merge file: CONECT lines first, then the tag records kept in a
// merged model (fifth and sixth characters compared).
bool AssembleMergedFile(std::string &out, const std::string &mergePath) {
    static const char *const kKept[] = {"CONECT", "ORMEXT", "ORMEXV", "ORMEXf",
                                        "ORMEXc", "ORMEXC", "ORMEXb"};
    FILE *f = std::fopen(mergePath.c_str(), "rb");
    if (!f) return false;
    std::vector<std::string> lines;
    char line[kLineMax];
    while (myfgets(f, line) == 0)
        lines.emplace_back(line);
    std::fclose(f);
    for (const char *kept : kKept)
        for (const std::string &l : lines)
            if (l.size() >= 6 && l[4] == kept[4] && l[5] == kept[5]) {
                out += l;
                out += '\n';
            }
    return true;
}

// Appends text (n characters) right-justified in width columns, as printf's "%*s".
void AppendRight(std::string &out, const char *text, std::size_t n, std::size_t width) {
    if (n < width) out.append(width - n, ' ');
    out.append(text, n);
}

// The decimal digits of |v| * 10^precision rounded as printf rounds (to nearest, ties to
// even on the exact binary value), for |v| below 10^12 and precision 0 to 3; false for
// anything else (larger, not finite). The product is held exactly as hi + lo (Dekker's
// product: v split into two halves of 26 bits, each times the scale exact): away from a
// tie, hi rounds as the exact product does (a half-integer between them would be a nearer
// double than hi); at a tie of hi, lo's sign decides, and a true tie goes to the even
// neighbour. (No call of the maths library: its functions are found by the dynamic loader
// at every start.)
bool ScaledDigits(f64 v, int precision, u64 &digits) {
    static constexpr f64 kScale[] = {1.0, 10.0, 100.0, 1000.0};
    if (precision < 0 || precision > 3) return false;
    const f64 a = v < 0 ? -v : v;
    if (!(a < 1e12)) return false;
    const f64 scale = kScale[precision];
    const f64 split = 134217729.0 * a; // 2^27 + 1
    const f64 high = split - (split - a);
    const f64 low = a - high;
    const f64 hi = a * scale;
    const f64 lo = (high * scale - hi) + low * scale;
    const u64 whole = static_cast<u64>(hi);
    const f64 fraction = hi - static_cast<f64>(whole);
    bool up = fraction > 0.5;
    if (fraction == 0.5) up = lo > 0.0 || (lo == 0.0 && (whole & 1) != 0);
    digits = whole + (up ? 1 : 0);
    return true;
}

} // namespace

void AppendFixedField(std::string &out, f64 v, int width, int precision) {
    u64 digits = 0;
    if (width < 0 || !ScaledDigits(v, precision, digits)) {
        // Left-justified, beyond the columns of an atom line, or not finite: printf itself.
        AppendFormat(out, "%*.*f", width, precision, v);
        return;
    }
    // Right to left: the decimals, the point, the whole part, the sign (printf writes one
    // for every negative value, -0 and those rounded to zero included).
    char text[32];
    char *first = text + sizeof text;
    for (int d = 0; d < precision; ++d, digits /= 10)
        *--first = static_cast<char>('0' + digits % 10);
    if (precision > 0) *--first = '.';
    do {
        *--first = static_cast<char>('0' + digits % 10);
        digits /= 10;
    } while (digits != 0);
    if (std::signbit(v)) *--first = '-';
    AppendRight(out, first, static_cast<std::size_t>(text + sizeof text - first),
                static_cast<std::size_t>(width));
}

void AppendAtomLine(std::string &out, const char *record, const char *serial, const char name[4],
                    const char *res, char chain, int resNum, char ins, const f64 p[3],
                    f64 occupancy, f64 bfactor, const char *tail) {
    out += record;
    AppendRight(out, serial, std::strlen(serial), 5);
    out += ' ';
    out.append(name, 4);
    out += ' ';
    AppendRight(out, res, std::strlen(res), 3);
    out += ' ';
    out += chain;
    char number[5];
    out.append(EncodeHybrid36(resNum, 4, number), 4);
    out += ins;
    out.append(3, ' ');
    for (int k = 0; k < 3; ++k)
        AppendFixedField(out, p[k], 8, 3);
    out += ' ';
    AppendFixedField(out, occupancy, 5, 2);
    AppendFixedField(out, bfactor, 6, 2);
    out += tail;
    out += '\n';
}

std::string FormatSerial(u32 serial) {
    char text[6];
    return SerialText(serial, text);
}

u32 pdb_Output(i16 layer, const char *path, u8 allGroups, u16 mergeMode, u16 flavour, u32 options) {
    if (layer < 0 || layer > nbLayer || layer >= kMaxLayers) {
        ShowMessage("There is no such layer to save.", 0);
        return 1;
    }
    if (!path || !path[0]) {
        ReportFailedWrite(FileNote("Cannot create file", "", 0).c_str());
        return 1;
    }
    // Messages name the file the user chose (not the temporary file of a save in progress)
    // and the layer.
    const std::string shownPath = DisplayPathOf(path);
    const std::string layerName = PDB[layer].name;
    StagedAppend own;
    const bool batched = gBatch.active && gBatch.target == path;
    StagedAppend &main = batched ? *gBatch.file : own;
    const bool opened = (batched && gBatch.opened) || main.Open(path);
    if (batched) gBatch.opened = true;
    if (!opened) {
        const std::string text = "Cannot create file " + shownPath + " for the layer " + layerName +
                                 ": " + main.Reason() + ".";
        ReportFailedWrite(text.c_str());
        return 1;
    }
    const bool merge = mergeMode == 1 || mergeMode == 2;
    std::string mergePath;
    if (merge) {
        char buf[kPathMax];
        SetFilePathInLocal(buf, gTempParID, kMergeTempName);
        mergePath = buf;
        // A merge starts its merge file empty: in one call (mode 1), or at its first piece
        // (mode 2, whose pieces number their atoms from 1); later pieces append to it.
        const bool fresh = mergeMode == 1 || gMergeByColumnStartingAtomNumber == 1;
        FILE *probe =
            mergePath.empty() ? nullptr : std::fopen(mergePath.c_str(), fresh ? "wb" : "ab");
        if (!probe) {
            // A path that could not be made was said with its reason already.
            if (!mergePath.empty())
                ReportFailedWrite(
                    FileNote("Cannot create temporary file", mergePath, errno).c_str());
            else
                NoteFailedWrite();
            return 1;
        }
        std::fclose(probe);
    }

    LongJob job(18);
    const i16 lastLayer = mergeMode == 1 ? nbLayer : layer;
    LayerRecord &L = PDB[layer];
    std::string body;
    // Room for a whole block and the lines written before it is spilled: the block is not
    // copied as it grows.
    body.reserve(kSpillBytes + 64 * 1024);
    std::string tags;
    std::string &tagStream = merge ? tags : body;
    // Where this call's text starts in a batch's staged file: a refused layer adds nothing.
    const off_t start = batched ? main.Mark() : 0;
    AtomWriter writer(body, flavour, mergeMode == 2 ? gMergeByColumnStartingAtomNumber : 1u, main);

    if (flavour == 0) {
        if (mergeMode != 1 && (L.flags & kLayerNothin))
            AppendFormat(body, "TPLDB     %s.pdb\n", L.name);
        bool remark = false;
        if (options & kPdbOutSubmission) {
            body += "REMARK    File generated by Ormex  3.70b15\n";
            remark = true;
        } else if (!(mergeMode == 2 && writer.serial != 1)) {
            AppendFormat(body, "REMARK    File generated by Ormex %5.2fb%ld\n",
                         gCurrentVersion / 100.0, static_cast<long>(gCurrentBeta));
            remark = true;
        }
        if (remark) AppendFormat(body, "REMARK    %s\n", kOrmexWebAddress);
        if (!merge) {
            if (L.headerNumber > 0) CopyHeader(body, L.headerNumber);
            if (L.cryst1[0] && (gSaveInOriginalOrientation || PassesUnmovedTest(L))) {
                char cryst[sizeof L.cryst1];
                std::memcpy(cryst, L.cryst1, sizeof cryst);
                cryst[sizeof cryst - 1] = 0;
                body += cryst;
                body += '\n';
            }
            if (L.flags & kLayerNothin) body += "NOTHIN     \n";
        }
    }

    for (i16 l = layer; l <= lastLayer; ++l) {
        writer.Layer(l, allGroups, job);
        if (flavour == 0) WriteConectLines(tagStream, l, allGroups);
        writer.Spill();
    }

    if (flavour == 0) {
        const i16 T = lastLayer;
        WriteMoveRecord(tagStream, T);
        WriteViewRecords(tagStream, T);
        WriteFlagRecords(tagStream, layer, lastLayer, allGroups);
        WriteBondOrderRecords(tagStream, T, allGroups);
        ClearDumpedColor();
        const u8 side = DumpColorsTo(tagStream, layer, 0, allGroups, mergeMode, 0);
        DumpColorsTo(tagStream, layer, 1, allGroups, mergeMode, side);
        DumpColorsTo(tagStream, layer, 2, allGroups, mergeMode, 0);
        DumpColorsTo(tagStream, layer, 3, allGroups, mergeMode, 0);
        if (HasDumpedColor()) WriteBackgroundRecord(tagStream);
        if (options != 0) WriteAlignmentRecords(tagStream, T, allGroups);
        if (!(options & kPdbOutSubmission)) {
            WriteCodonRecords(tagStream, T, allGroups);
            WriteSecondaryStructureRecords(tagStream, T, allGroups);
            WriteLayerFlagRecord(tagStream, T);
            WriteTaxonRecord(tagStream, T);
        }
    }

    if (!writer.refused.empty()) {
        // The part already staged is dropped: the staged file of this call goes with `own`;
        // a batch's is cut back to where this call started.
        if (batched) main.Rewind(start);
        job.End();
        SetCursorShape(kArrowCursor);
        const std::string text = "Cannot save the layer " + layerName + " to " + shownPath + ": " +
                                 writer.refused + ". The file was left as it was.";
        ReportFailedWrite(text.c_str());
        return 1;
    }

    bool ok = !writer.sinkFailed;
    if (ok && merge) {
        ok = AppendToFile(mergePath, tags);
        if (ok && mergeMode == 1) AssembleMergedFile(body, mergePath);
    }
    if (mergeMode == 2) {
        gMergeByColumnStartingAtomNumber = writer.serial;
    } else if (options != 0) {
        const i16 T = lastLayer;
        WriteNameRecord(body, T);
        if (options & kPdbOutEndWithEND)
            body += "END\n";
        else if (options & kPdbOutEndWithSep)
            body += "ORMEXE\n";
        else
            body += T == nbLayer ? "END\n" : "ORMEXE\n";
    } else if (flavour != 1) {
        body += "END\n";
    }

    ok = ok && (batched ? main.Append(body) : main.Commit(body));
    job.End();
    SetCursorShape(kArrowCursor);
    if (!ok) {
        const std::string text = "Cannot write file " + shownPath + " (layer " + layerName +
                                 "): " + main.Reason() + ". The file was left as it was.";
        ReportFailedWrite(text.c_str());
        return 1;
    }
    return 0;
}

void BeginPdbOutputBatch(const char *path) {
    EndPdbOutputBatch(false);
    gBatch.active = path && path[0];
    gBatch.target = path ? path : "";
    gBatch.file = std::make_unique<StagedAppend>();
}

bool EndPdbOutputBatch(bool commit) {
    if (!gBatch.active) return false;
    const bool opened = gBatch.opened;
    // The staged file is removed with `file` unless committed.
    const std::unique_ptr<StagedAppend> file = std::move(gBatch.file);
    const std::string target = gBatch.target;
    gBatch = OutputBatch{};
    if (!opened || !commit) return false;
    if (file->Commit("")) return true;
    const std::string text = "Cannot write file " + DisplayPathOf(target) + ": " + file->Reason() +
                             ". The file was left as it was.";
    ReportFailedWrite(text.c_str());
    return false;
}

} // namespace ormex
