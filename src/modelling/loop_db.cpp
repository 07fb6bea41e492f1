// The loop database reader, the database search and the placement of a database hit.
#include "modelling/loop_db.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/progress.h"
#include "core/text_numbers.h"
#include "core/write_failures.h"
#include "model/disulfide.h"
#include "model/geometry.h"
#include "model/records.h"
#include "modelling/loop_geometry.h"
#include "modelling/loop_lists.h"
#include "modelling/tools_state.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"

namespace ormex {

namespace {

constexpr f64 kRotationStep = 0.41887902047863906; // 24 degrees
constexpr u32 kRotationSteps = 15;
// A fragment of a long loop (from kFineLoopSpan, 8 loop residues) is turned in steps of 5
// degrees and keeps its one best closing angle: its far end sweeps several A per step of
// 24 degrees and would often step over the closure window (docs/loops.md).
constexpr u16 kFineLoopSpan = 9;
constexpr f64 kFineRotationStep = 0.08726646259971647; // 5 degrees
constexpr u32 kFineRotationSteps = 72;
// A chain longer than this is taken for a damaged header (the buffer would be absurd).
constexpr u32 kMaxDBChain = 1u << 20;

std::string gLastListPath;

u32 BigEndian32(const unsigned char *b) {
    return (static_cast<u32>(b[0]) << 24) | (static_cast<u32>(b[1]) << 16) |
           (static_cast<u32>(b[2]) << 8) | b[3];
}

f32 BigEndianFloat(const unsigned char *b) {
    const u32 v = BigEndian32(b);
    f32 f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

// The points of a database record (12 doubles: N, CA, C, fourth point).
const f64 *Rec(const LoopDBEntry &e, u32 residue, u32 atom) {
    return &e.records[residue * 12u + atom * 3u];
}

// The database fragment starting at residue i in the N-terminal anchor's frame: a point of
// the entry relative to C(i), turned into the frame of (C(i), CA(i), N(i - 1)) and by the
// rotation angle about the x axis (the anchor's CA-C bond).
struct FragmentFrame {
    f64 origin[3];
    f64 x, y, z;
    FragmentFrame(const LoopDBEntry &e, u32 i) {
        const f64 *c = Rec(e, i, 2);
        origin[0] = c[0];
        origin[1] = c[1];
        origin[2] = c[2];
        const f64 *ca = Rec(e, i, 1);
        const f64 *n = Rec(e, i - 1, 0);
        FindTransformation(0, 0, 0, ca[0] - c[0], ca[1] - c[1], ca[2] - c[2], n[0] - c[0],
                           n[1] - c[1], n[2] - c[2], &x, &y, &z);
    }
    void Local(const f64 *p, f64 angle, f64 out[3]) const {
        f64 q[1][3] = {{p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]}};
        zRot(z, q, 1);
        yRot(y, q, 1);
        xRot(x + angle, q, 1);
        out[0] = q[0][0];
        out[1] = q[0][1];
        out[2] = q[0][2];
    }
};

// Whether the last loop residue (C and CA in the anchor frame) closes onto the C-terminal
// anchor (N and CA in the anchor frame): C-N strictly between 0.835 and 1.835 A, C-CA at
// least 2.0 A, CA-N at least 2.15 A.
bool Closes(const f64 c[3], const f64 ca[3], const f64 n2[3], const f64 ca2[3]) {
    const f64 cn = Dist2(c, n2);
    return cn > 0.697225 && cn < 3.367225 && Dist2(c, ca2) >= 4.0 && Dist2(ca, n2) >= 4.6225;
}

// Whether the peptides of the fragment from residue i to i + span - 1 have regular trans
// geometry (C-N 1.285 to 1.38 A, CA-CA 3.7 to 3.9 A): a cis peptide or a strained bond of
// the template would be copied into the loop as it is.
bool RegularFragment(const LoopDBEntry &e, u32 i, u32 span) {
    for (u32 r = i; r + 1 < i + span; ++r) {
        const f64 cn = Dist2(Rec(e, r, 2), Rec(e, r + 1, 0));
        const f64 caca = Dist2(Rec(e, r, 1), Rec(e, r + 1, 1));
        if (cn < 1.285 * 1.285 || cn > 1.38 * 1.38 || caca < 3.7 * 3.7 || caca > 3.9 * 3.9)
            return false;
    }
    return true;
}

// The loop groups first + 1 .. first + span - 1 from the fragment at i turned by angle;
// their side chains follow (or are rebuilt by the installed placement) and the O of first ..
// first + span - 1 are rebuilt. A hit that is applied (applied) has the layer's secondary
// structure assigned again before its side chains are placed; the candidates a scan scores
// keep the layer's assignment (one assignment of the whole layer per candidate is not
// needed for their scores).
void PlaceFragment(i16 layer, u16 first, u16 span, const LoopDBEntry &e, u32 i, f64 angle,
                   const LoopFrame &anchor, bool applied) {
    const FragmentFrame fr(e, i);
    for (u32 j = 1; j < span; ++j) {
        const u16 g = static_cast<u16>(first + j);
        f64(*a)[3] = PDB[layer].groups[g]->coords();
        f64 old[3][3];
        std::memcpy(old, a, sizeof old);
        for (u32 atom = 0; atom < 3; ++atom) {
            fr.Local(Rec(e, i + j, atom), angle, a[atom]);
            anchor.FromFrame(a[atom]);
        }
        CarrySideChain(layer, g, old[0], old[1], old[2]);
    }
    RebuildLoopOxygen(layer, first);
    CloseLoopOntoAnchor(layer, first, span);
    // The anchor does not move: its O follows the new peptide plane, its CB stays.
    for (u32 g = first; g < static_cast<u32>(first) + span; ++g) {
        RebuildLoopOxygen(layer, static_cast<u16>(g));
        if (g != first) RebuildLoopCB(layer, static_cast<u16>(g));
    }
    if (applied && LoopScoring().assignSecondary) LoopScoring().assignSecondary(layer);
    if (LoopScoring().fixSidechains)
        LoopScoring().fixSidechains(layer, first, static_cast<u16>(first + span));
}

// Copies of the loop groups' coordinates, put back after scoring candidates.
struct SavedSegment {
    std::vector<std::vector<f64>> xyz;
    void Save(i16 layer, u16 first, u16 span) {
        for (u32 g = first; g < static_cast<u32>(first) + span; ++g) {
            const GroupRecord *G = PDB[layer].groups[g];
            const f64 *p = G->coords()[0];
            xyz.emplace_back(p, p + 3u * G->atomCount);
        }
    }
    void Restore(i16 layer, u16 first) {
        for (u32 k = 0; k < xyz.size(); ++k) {
            GroupRecord *G = PDB[layer].groups[first + k];
            const u32 n = std::min<u32>(G->atomCount * 3u, static_cast<u32>(xyz[k].size()));
            std::memcpy(G->coords()[0], xyz[k].data(), n * sizeof(f64));
        }
    }
};

std::string IdText(const char id[8]) {
    char t[9] = {};
    std::memcpy(t, id, 8);
    return t;
}

} // namespace

std::string LoopDBPath() {
    return SetFilePath(gStuffParID, "_loopDB_");
}

LoopDBReader::~LoopDBReader() {
    if (f_) std::fclose(f_);
}

bool LoopDBReader::Open(const std::string &path) {
    f_ = OpenRegularFile(path.c_str());
    if (!f_) {
        error_ = "Can't find '_loopDB_' in the '_stuff_' directory";
        return false;
    }
    unsigned char h[16];
    if (std::fread(h, 1, 16, f_) != 16) {
        error_ = "The loop DB seems to be damaged.";
        return false;
    }
    const u32 version = BigEndian32(h + 4);
    if (version != kLoopDBVersion) {
        error_ = "Bad version of loop DB: ";
        errorCode_ = static_cast<i32>(version);
        return false;
    }
    count_ = BigEndian32(h + 8);
    longest_ = BigEndian32(h + 12);
    if (longest_ > kMaxDBChain) {
        error_ = "Not enough memory to hold the biggest chain";
        return false;
    }
    return true;
}

bool LoopDBReader::ReadEntry(LoopDBEntry &e) {
    const long at = std::ftell(f_);
    unsigned char h[16];
    if (std::fread(h, 1, 16, f_) != 16) return false;
    e.offset = static_cast<u32>(at);
    std::memcpy(e.id, h, 8);
    e.id[7] = 0;
    e.id[5] = 0;
    const u32 n = BigEndian32(h + 8);
    e.value = BigEndianFloat(h + 12);
    if (n == 0 || n > longest_) return false;
    const u32 padded = n % 8 ? n + 8 - n % 8 : n;
    std::vector<unsigned char> buf(padded + n * 48u + 4u);
    if (std::fread(buf.data(), 1, buf.size(), f_) != buf.size()) return false;
    e.codes.assign(reinterpret_cast<const char *>(buf.data()), n);
    e.records.resize(n * 12u);
    const unsigned char *p = buf.data() + padded;
    for (u32 k = 0; k < n * 12u; ++k)
        e.records[k] = BigEndianFloat(p + 4u * k);
    return BigEndian32(p + n * 48u) == 0xFFFFFFFFu;
}

void LoopDBReader::ShowError() const {
    if (errorCode_ >= 0)
        ShowMessageCode(error_.c_str(), errorCode_, 0);
    else
        ShowMessage(error_.c_str(), 0);
}

bool LoopDBReader::Next(LoopDBEntry &e) {
    if (!f_ || damaged_ || read_ >= count_) return false;
    if (!ReadEntry(e)) {
        damaged_ = true;
        error_ = "The loop DB seems to be damaged.";
        return false;
    }
    ++read_;
    return true;
}

bool LoopDBReader::ReadAt(u32 offset, LoopDBEntry &e) {
    if (!f_ || std::fseek(f_, static_cast<long>(offset), SEEK_SET) != 0 || !ReadEntry(e)) {
        error_ = "The loop DB seems to be damaged.";
        return false;
    }
    return true;
}

const std::string &LastLoopListPath() {
    return gLastListPath;
}

void SetLastLoopListPath(const std::string &path) {
    gLastListPath = path;
    std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
}

std::string LoopDBHitLine(const char id[8], u32 start, const std::string &codes, f32 value,
                          u32 offset, f64 angle) {
    char line[kLineMax];
    std::snprintf(line, sizeof line, "%c%c%c%c %c%5u %s%6.2f!%5d%13.2f%9.2f%9.3f%11ld%8.5f\n",
                  id[0], id[1], id[2], id[3], id[4] == '_' ? ' ' : id[4],
                  static_cast<unsigned>(start), codes.c_str(), static_cast<f64>(value), 0, 0.0, 0.0,
                  0.0, static_cast<long>(offset), angle);
    return line;
}

bool ParseLoopDBHitLine(const char *line, LoopDBHit *hit) {
    const size_t len = std::strlen(line);
    const char *bang = std::strchr(line, '!');
    if (len < 19 || !bang || bang - line < 19 || line[4] != ' ' || line[11] != ' ') return false;
    LoopDBHit h{};
    std::memset(h.id, 0, sizeof h.id);
    std::memcpy(h.id, line, 4);
    h.id[4] = line[5] == ' ' ? '_' : line[5];
    char number[6] = {};
    std::memcpy(number, line + 6, 5);
    char *end = nullptr;
    const long start = std::strtol(number, &end, 10);
    if (end == number || start < 1) return false;
    h.start = static_cast<u32>(start);
    h.bangColumn = static_cast<u32>(bang - line);
    h.codes.assign(line + 12, static_cast<size_t>(h.bangColumn - 6 - 12));
    for (char c : h.codes)
        if (c < 'A' || c > 'Z') return false;
    char value[7] = {};
    std::memcpy(value, bang - 6, 6);
    h.value = static_cast<f32>(std::strtod(value, &end));
    if (end == value) return false;
    const char *reals = nullptr, *rest = nullptr;
    int pairEnd = 0, used = 0;
    if (!ScanInteger(bang + 1, &h.clashes, &reals) ||
        std::sscanf(reals, "%lf%lf%n%lf%n", &h.forceField, &h.pair, &pairEnd, &h.third, &used) !=
            3 ||
        !ScanInteger(reals + used, &h.offset, &rest) || std::sscanf(rest, "%lf", &h.angle) != 1 ||
        h.offset < 16 || !std::isfinite(h.angle))
        return false;
    h.pairEnd = static_cast<u32>(reals - line) + static_cast<u32>(pairEnd);
    *hit = h;
    return true;
}

u32 ScanLoops(i16 layer, u16 first, u16 span, LoopCandidate *candidates, bool quiet) {
    if (!LayerHasGroups(layer) || span < 1 || !LoopAnchorsDefined(layer, first, span)) {
        if (!quiet) ShowMessage("The loop anchors need N, CA and C atoms.", 0);
        return 0;
    }
    LoopDBReader db;
    if (!db.Open(LoopDBPath())) {
        if (quiet) return 0;
        if (db.error().rfind("Can't find", 0) == 0)
            ShowMessage("Can't find '_loopDB_' in the '_stuff_' directory. This must be "
                        "Downloaded from the WWW.",
                        0);
        else
            db.ShowError();
        return 0;
    }
    std::FILE *list = nullptr;
    std::string listPath;
    if (!candidates) {
        list = NewLoopListFile(&listPath);
        if (!list) return 0;
    }
    gRebuiltLoop.firstGroup = first;
    gRebuiltLoop.length = span;
    gRebuiltLoop.nbLoaded = 0;
    gRebuiltLoop.layer = layer;
    if (list) {
        WriteLoopCountLine(list, true, 0);
        std::fputs("#\n#\n", list);
        WriteLoopSegmentLines(list, layer, first, span);
    }
    const LoopFrame anchor = AnchorFrame(layer, first);
    const f64 anchorCACA = AnchorDistance(layer, first, span);
    f64 n2[3], ca2[3];
    std::memcpy(n2, PDB[layer].groups[first + span]->coords()[0], sizeof n2);
    std::memcpy(ca2, PDB[layer].groups[first + span]->coords()[1], sizeof ca2);
    anchor.ToFrame(n2);
    anchor.ToFrame(ca2);
    SavedSegment saved;
    if (candidates) saved.Save(layer, first, span);
    LongJob job(28);
    u32 count = 0;
    bool full = false;
    LoopDBEntry e;
    for (u32 index = 0; !full && db.Next(e); ++index) {
        // Esc is noted by the window, the scan reads every entry in any case; a quit signal
        // ends it.
        if (job.Cancelled(db.count(), index) && job.QuitAsked()) break;
        const u32 L = static_cast<u32>(e.codes.size());
        if (L <= span || L - span - 1 <= 1) continue;
        for (u32 i = 1; i + span + 2 <= L && !full; ++i) {
            const f64 d = std::sqrt(Dist2(Rec(e, i, 1), Rec(e, i + span, 1)));
            if (!(std::fabs(anchorCACA - d) < 2.5) || !RegularFragment(e, i, span)) continue;
            const FragmentFrame fr(e, i);
            f64 last[3][3];
            for (u32 atom = 0; atom < 3; ++atom)
                fr.Local(Rec(e, i + span - 1, atom), 0.0, last[atom]);
            // the rotation angles at which the fragment closes: every one of a short loop's
            // steps, the best one of a long loop's
            f64 angles[kRotationSteps];
            u32 nAngles = 0;
            if (span < kFineLoopSpan) {
                for (u32 k = 0; k < kRotationSteps; ++k) {
                    if (k > 0) xRot(kRotationStep, last, 3);
                    if (Closes(last[2], last[1], n2, ca2)) angles[nAngles++] = k * kRotationStep;
                }
            } else {
                // the fragment's own next residue (N, CA) turns along: the best angle lays
                // it nearest the C-terminal anchor's N and CA
                f64 next[2][3];
                for (u32 atom = 0; atom < 2; ++atom)
                    fr.Local(Rec(e, i + span, atom), 0.0, next[atom]);
                f64 bestDeviation = 1e9;
                for (u32 k = 0; k < kFineRotationSteps; ++k) {
                    if (k > 0) {
                        xRot(kFineRotationStep, last, 3);
                        xRot(kFineRotationStep, next, 2);
                    }
                    if (!Closes(last[2], last[1], n2, ca2)) continue;
                    const f64 deviation = Dist2(next[0], n2) + Dist2(next[1], ca2);
                    if (deviation < bestDeviation) {
                        bestDeviation = deviation;
                        angles[0] = k * kFineRotationStep;
                        nAngles = 1;
                    }
                }
            }
            for (u32 a = 0; a < nAngles && !full; ++a) {
                const f64 angle = angles[a];
                const std::string codes = e.codes.substr(i + 1, span - 1u);
                if (list) {
                    std::fputs(LoopDBHitLine(e.id, i, codes, e.value, e.offset, angle).c_str(),
                               list);
                    ++count;
                    continue;
                }
                std::snprintf(gRebuiltLoop.sequence, sizeof gRebuiltLoop.sequence, "%s",
                              codes.c_str());
                PlaceFragment(layer, first, span, e, i, angle, anchor, false);
                f32 pair = LoopScoring().pairEnergy ? LoopScoring().pairEnergy(layer) : 0.0f;
                CountLoopAngles(layer, first, span);
                LoopCandidate &c = candidates[count];
                c = LoopCandidate{};
                c.entryOffset = e.offset;
                c.entryIndex = index;
                c.start = i;
                c.clashes = LoopCACBClashCount(layer, first, span);
                c.c1 = gRebuiltLoop.badPhiPsi;
                c.c2 = gRebuiltLoop.badGX;
                c.c3 = gRebuiltLoop.weakXP;
                c.c4 = gRebuiltLoop.badXP;
                c.pairEnergy = pair;
                c.score = static_cast<f32>(1.5 * c.clashes + c.c1 + 0.5 * c.c2 + 0.25 * c.c3 +
                                           0.5 * c.c4);
                c.angle = angle;
                std::snprintf(c.id, sizeof c.id, "%s", IdText(e.id).c_str());
                if (count == kMaxLoopCandidates - 1)
                    full = true;
                else
                    ++count;
            }
        }
    }
    if (db.damaged() && !quiet) ShowMessage("The loop DB seems to be damaged.", 0);
    if (list) {
        WriteLoopCountLine(list, true, count);
        std::fclose(list);
        SetLastLoopListPath(listPath);
    }
    job.End();
    if (candidates) saved.Restore(layer, first);
    gRebuiltLoop.nbLoaded = count;
    gRebuiltLoop.clashScore = static_cast<i16>(std::min<u32>(ComputeCACBclashes(layer), 32767));
    if (count == 0 && !quiet) ShowMessage("Sorry, no loop could be found in the database", 0);
    return count;
}

namespace {

// Places the fragment of the entry at offset onto the loop of gRebuiltLoop. 0 placed. A
// refusal names the list's line when one is given (lineNumber from 1).
u16 PlaceHit(const char expectedId[8], u32 offset, u32 start, f64 angle, const char *line = nullptr,
             u32 lineNumber = 0) {
    constexpr const char *kOtherDB =
        "The current loop DB is not the same as the one used to find these loops";
    const i16 layer = gRebuiltLoop.layer;
    const u16 first = gRebuiltLoop.firstGroup, span = gRebuiltLoop.length;
    LoopDBReader db;
    if (!db.Open(LoopDBPath())) {
        db.ShowError();
        return 1;
    }
    LoopDBEntry e;
    const bool read = db.ReadAt(offset, e);
    if (std::strncmp(e.id, expectedId, 8) != 0 && (read || e.offset == offset)) {
        ShowLineMessage(kOtherDB, lineNumber, line, "list");
        return 1;
    }
    if (!read) {
        ShowLineMessage("The loop DB seems to be damaged.", lineNumber, line, "list");
        return 1;
    }
    if (start < 1 || start + span >= e.codes.size() || !LayerHasGroups(layer) ||
        !LoopAnchorsDefined(layer, first, span)) {
        ShowLineMessage(kOtherDB, lineNumber, line, "list");
        return 1;
    }
    PlaceFragment(layer, first, span, e, start, angle, AnchorFrame(layer, first), true);
    UpdateSSbonds(layer);
    CountLoopAngles(layer, first, span);
    gRebuiltLoop.clashScore = static_cast<i16>(std::min<u32>(ComputeCACBclashes(layer), 32767));
    return 0;
}

} // namespace

std::string LoopCollectionPath() {
    return SetFilePath(gUsrStuffParID, "_loopDB_");
}

u16 AddToLoopDB(i16 layer) {
    if (!LayerHasGroups(layer)) return 1;
    const LayerRecord &L = PDB[layer];
    // the leading run: amino acids linked to the next group, backbone placed
    u32 run = 0;
    while (run < L.nbGroups) {
        const GroupRecord *G = L.groups[run];
        if (!IsAminoAcidKind(G->kind) || (G->flags & (kGroupOXT | kGroupHHT)) ||
            !(G->flags & kGroupBondedNext) || G->atomCount < 4 ||
            IsUndefinedCoord(G->coords()[0]) || IsUndefinedCoord(G->coords()[1]) ||
            IsUndefinedCoord(G->coords()[2]))
            break;
        ++run;
    }
    if (run < 4) {
        ShowMessage((std::string(L.name) + " cannot be added to loop DB because it does not start "
                                           "with a peptidic chain of at least 4 aa")
                        .c_str(),
                    0);
        return 1;
    }
    const std::string path = LoopCollectionPath();
    // A path too long for the program's path buffer was said by LoopCollectionPath: nothing
    // is written, and a collection that could not be looked for is never made anew over the
    // one that may be there.
    if (path.empty()) return 1;
    std::string why;
    const FileLook look = LookForFile(path.c_str(), &why);
    if (look == FileLook::kNoAnswer) {
        ShowMessage(
            ("Cannot look for the loop collection " + path + " (" + why + "): nothing was added.")
                .c_str(),
            0);
        return 1;
    }
    std::string old;
    unsigned long chains = 0;
    long longest = 0;
    if (look == FileLook::kFound) {
        // The collection is read from the very file the rule of the program's own files looks
        // at, through its folder's descriptor: a file the rule refuses is neither read nor
        // written.
        OwnFileCheck own;
        const bool read = ReadOwnFile(path, &old, static_cast<std::size_t>(-1), &own);
        if (!own.usable) {
            ReportFailedWrite(FileNote("Cannot write the loop collection", path,
                                       own.reason + "; nothing was added")
                                  .c_str());
            return 1;
        }
        if (!read || old.size() < 37 || old.compare(0, 8, "#loop_DB") != 0 || old[36] != '\n') {
            ShowMessage(("The loop collection " + path +
                         " is damaged (its first line is no \"#loop_DB\" line): nothing was added.")
                            .c_str(),
                        0);
            return 1;
        }
        chains = std::strtoul(old.c_str() + 8, nullptr, 10);
        longest = std::strtol(old.c_str() + 19, nullptr, 10);
    }
    std::string entry = std::string(L.name) + "\n";
    for (u32 g = 0; g < run; ++g)
        entry += static_cast<char>(L.groups[g]->kind);
    AppendFormat(entry, "\n%6ld\n", static_cast<long>(run));
    for (u32 g = 0; g < run; ++g) {
        const GroupRecord *G = L.groups[g];
        const f64(*x)[3] = G->coords();
        const bool cb = G->kind != 'G' && G->atomCount > 4 && !IsUndefinedCoord(x[4]);
        const f64 none[3] = {99.999, 99.999, 99.999};
        const f64 *points[4] = {x[0], x[1], cb ? x[4] : none, x[2]};
        for (int k = 0; k < 4; ++k)
            AppendFormat(entry, k < 3 ? "%7.3f %7.3f %7.3f " : "%7.3f %7.3f %7.3f\n",
                         static_cast<f64>(static_cast<f32>(points[k][0])),
                         static_cast<f64>(static_cast<f32>(points[k][1])),
                         static_cast<f64>(static_cast<f32>(points[k][2])));
    }
    std::string text;
    AppendFormat(text, "#loop_DB %9lu. %5ld. ormex 260\n", chains + 1,
                 std::max<long>(longest, static_cast<long>(run)));
    text += old.size() > 37 ? old.substr(37) : std::string();
    text += entry;
    // a temporary file made beside the collection put in its place once whole: a failed
    // write leaves the collection as it was, and a name placed beside it is never followed.
    // The collection is the program's own file of usrstuff: it is written only where the
    // program may replace it there (never through a link out of the folder that is not all
    // the running user's own).
    errno = 0;
    if (!ReplaceOwnFile(path, [&text](int fd, const std::string &) {
            return WriteAllToFd(fd, text.data(), text.size());
        })) {
        const int error = errno;
        std::string reason = SystemReason(error);
        if (error == EPERM) {
            const OwnFileCheck own = CheckOwnFile(path);
            if (!own.usable) reason = own.reason;
        }
        ReportFailedWrite(
            FileNote("Cannot write the loop collection", path, reason + "; nothing was added")
                .c_str());
        return 1;
    }
    return 0;
}

void ShowLoopFromDB(const char *line, LoopListFile &list, u32 lineOffset, u8 noScore,
                    u32 lineNumber) {
    constexpr const char *kNoHit = "Sorry, this line is not a loop of the database list.";
    list.lastEdit = {};
    list.moved = 0;
    LoopDBHit hit;
    if (!line || !list.file || !ParseLoopDBHitLine(line, &hit)) {
        ShowLineMessage(kNoHit, lineNumber, line, "list");
        return;
    }
    std::rewind(list.file);
    if (ParseLoopFileHeader(list.file, 0, nullptr) != 0) return;
    if (hit.codes.size() + 1 != gRebuiltLoop.length) {
        ShowLineMessage(kNoHit, lineNumber, line, "list");
        return;
    }
    std::snprintf(gRebuiltLoop.sequence, sizeof gRebuiltLoop.sequence, "%s", hit.codes.c_str());
    const i16 layer = gRebuiltLoop.layer;
    const u16 first = gRebuiltLoop.firstGroup, span = gRebuiltLoop.length;
    const LoopAtomsBefore before(layer, first, span);
    const u16 placed =
        PlaceHit(hit.id, static_cast<u32>(hit.offset), hit.start, hit.angle, line, lineNumber);
    before.MarkMoved();
    if (placed != 0) return;
    PDB[layer].flags |= kLayerRecomputeH;
    if (hit.forceField == 0 && hit.pair == 0) {
        if (noScore) {
            gRebuiltLoop.PP = gRebuiltLoop.FF = 0;
        } else {
            gRebuiltLoop.PP = LoopScoring().pairEnergy ? LoopScoring().pairEnergy(layer) : 0.0f;
            gRebuiltLoop.FF = LoopForceFieldEnergy(layer, first, span);
            // The line's own three score fields take the scores, whatever their widths.
            std::string scores;
            AppendFormat(scores, "%5d%13.2f%9.2f", gRebuiltLoop.clashScore,
                         static_cast<f64>(gRebuiltLoop.FF), static_cast<f64>(gRebuiltLoop.PP));
            EditLoopListLine(list, lineOffset, hit.bangColumn + 1u, hit.pairEnd, scores);
        }
    } else {
        gRebuiltLoop.FF = static_cast<f32>(hit.forceField);
        gRebuiltLoop.PP = static_cast<f32>(hit.pair);
    }
}

u16 ShowLoopCandidate(const LoopCandidate &c) {
    char id[8] = {};
    std::memcpy(id, c.id, 6);
    const u16 rc = PlaceHit(id, c.entryOffset, c.start, c.angle);
    if (rc == 0) PDB[gRebuiltLoop.layer].flags |= kLayerRecomputeH;
    return rc;
}

} // namespace ormex
