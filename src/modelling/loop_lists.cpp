// The loop lists: the header check every reader runs first and the application of a
// systematic solution line.
#include "modelling/loop_lists.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/progress.h"
#include "core/reset.h"
#include "core/text_numbers.h"
#include "core/write_failures.h"
#include "model/disulfide.h"
#include "model/geometry.h"
#include "model/records.h"
#include "model/structure_undo.h"
#include "modelling/loop_build.h"
#include "modelling/loop_geometry.h"
#include "modelling/tools_state.h"
#include "platform/atomic_file.h"

namespace ormex {

namespace {

// The column of a systematic solution line where the pair numbers of its positions start.
constexpr size_t kSystematicPairColumn = 61;

// Reads one line; false at the end of the file.
bool Line(std::FILE *f, char *buf) {
    return !(myfgets(f, buf) != 0 && !buf[0]);
}

} // namespace

u16 ParseLoopFileHeader(std::FILE *file, u8, u32 *loopCount) {
    if (loopCount) *loopCount = 0;
    if (!file) return 1;
    char line[kLineMax];
    i32 version = 0;
    if (!Line(file, line) || std::strlen(line) < 25 ||
        (std::strncmp(line, "#Loop", 5) != 0 && std::strncmp(line, "#LOOP", 5) != 0) ||
        !ScanInteger(line + 22, &version) || version != 260) {
        ShowMessage("Sorry, this loop file is not compatible with the current version of ormex", 0);
        return 1;
    }
    const bool systematic = line[1] == 'L' && line[2] == 'O';
    u32 count = 0;
    if (!ScanInteger(line + 5, &count) || count == 0) {
        ShowMessage("Sorry, this loop file does not contain any loop", 0);
        return 1;
    }
    char letters[kLineMax];
    int firstLoopGroup = 0, residueNumber = 0;
    if (!Line(file, line) || !Line(file, line) || !Line(file, letters) || !Line(file, line) ||
        ScanIntegers(line, nullptr, &firstLoopGroup, &residueNumber) != 2) {
        ShowMessage("The current layer does not have the sequence corresponding to the rebuilt "
                    "loop",
                    0);
        return 1;
    }
    (void)residueNumber;
    const i16 layer = currentControlLayer;
    const size_t n = std::strlen(letters);
    bool fits = LayerHasGroups(layer) && n >= 1 && firstLoopGroup >= 1 &&
                static_cast<u32>(firstLoopGroup) + n < PDB[layer].nbGroups &&
                (!systematic || n + 1 <= kMaxBuiltSpan);
    for (size_t k = 0; fits && k < n; ++k)
        fits = PDB[layer].groups[firstLoopGroup + k]->kind == static_cast<u8>(letters[k]);
    // the anchors must have their backbone; the loop residues may have no position yet (a
    // model's gap), which the line then gives them
    if (fits)
        fits = LoopAnchorsDefined(layer, static_cast<u16>(firstLoopGroup - 1),
                                  static_cast<u16>(n + 1));
    if (!fits) {
        ShowMessage("The current layer does not have the sequence corresponding to the rebuilt "
                    "loop",
                    0);
        return 1;
    }
    const u16 first = static_cast<u16>(firstLoopGroup - 1);
    const u16 span = static_cast<u16>(n + 1);
    f32 distance = 0;
    if (!Line(file, line) || std::sscanf(line, "%f", &distance) != 1 ||
        !(std::fabs(distance - AnchorDistance(layer, first, span)) <= 0.05f)) {
        ShowMessage("The distance between anchor amino-acids is greater than expected. Can't use "
                    "these loops!",
                    0);
        return 1;
    }
    gRebuiltLoop.firstGroup = first;
    gRebuiltLoop.length = span;
    gRebuiltLoop.layer = layer;
    gRebuiltLoop.nbLoaded = static_cast<u32>(count);
    if (systematic) {
        ReadLoopAngleLines(file, loopTor, span);
        for (u16 j = 0; j < span; ++j)
            if (loopTor[j].count == 0) {
                ShowMessage("Sorry, this loop file does not contain any loop", 0);
                return 1;
            }
    }
    if (loopCount) *loopCount = static_cast<u32>(count);
    return 0;
}

bool EditLoopListLine(LoopListFile &list, u32 lineOffset, size_t from, size_t to,
                      const std::string &text) {
    list.lastEdit = {from, to, text};
    list.moved = 0;
    if (!list.writeBack) return true;
    const std::string named = list.path.empty() ? std::string("of this window") : list.path;
    // Scores that could not be written (the list changed, was removed or became read-only
    // since it was read, the user may not write it, a full disk) count as a refused save: a
    // run without a screen then ends with a failure status.
    const auto refuse = [&](const std::string &why) {
        list.lastEdit = {};
        const std::string text = "The scores of the loop could not be written into the list " +
                                 named + " (" + why + "): the list was left as it was.";
        ReportFailedWrite(text.c_str());
        return false;
    };
    if (!list.file) return refuse("it cannot be read");
    // The path must still name the list as it was read: a list replaced, edited or removed
    // since (by the user or another program) is not written over or brought back.
    const FileIdentity read =
        list.identity.recorded ? list.identity : IdentityOfOpenFile(fileno(list.file));
    if (!list.path.empty()) {
        errno = 0;
        const FileIdentity now = IdentityAtPath(list.path);
        if (!now.recorded && errno == ENOENT)
            return refuse("it was removed from disk since it was opened");
        if (now != read) return refuse("it changed on disk since it was opened; reopen it");
    }
    // The list as the open file holds it (the offsets of its lines are offsets in it).
    std::string old;
    if (std::fseek(list.file, 0, SEEK_END) != 0) return refuse("it cannot be read");
    const long size = std::ftell(list.file);
    if (size < 0 || std::fseek(list.file, 0, SEEK_SET) != 0) return refuse("it cannot be read");
    old.resize(static_cast<size_t>(size));
    if (std::fread(old.data(), 1, old.size(), list.file) != old.size())
        return refuse("it cannot be read");
    if (lineOffset > old.size()) return refuse("the line is no longer in it");
    const size_t end = old.find_first_of("\r\n", lineOffset);
    const size_t length = (end == std::string::npos ? old.size() : end) - lineOffset;
    if (from > to || to > length) return refuse("the line is no longer in it");
    if (list.path.empty()) return refuse("it has no file");
    std::string edited = old;
    edited.replace(lineOffset + from, to - from, text);
    // The new file is opened for reading before it takes the old one's place: the list is
    // then read from it, wherever the path leads.
    std::FILE *fresh = nullptr;
    errno = 0;
    const bool written = ReplaceFileAtomically(list.path, [&](int fd, const std::string &temp) {
        if (!WriteAllToFd(fd, edited.data(), edited.size())) return false;
        fresh = std::fopen(temp.c_str(), "rb");
        return fresh != nullptr;
    });
    if (!written) {
        if (fresh) std::fclose(fresh);
        const int why = errno;
        return refuse(why ? std::string("it cannot be written: ") + std::strerror(why)
                          : std::string("it cannot be written"));
    }
    std::fclose(list.file);
    list.file = fresh;
    list.identity = IdentityAtPath(list.path);
    list.moved = static_cast<i64>(text.size()) - static_cast<i64>(to - from);
    return true;
}

LoopAtomsBefore::LoopAtomsBefore(i16 layer, u16 first, u16 span) : layer_(layer), first_(first) {
    if (layer < 0 || layer >= kMaxLayers || !PDB[layer].groups) return;
    const LayerRecord &L = PDB[layer];
    for (u32 g = first; g <= static_cast<u32>(first) + span && g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        xyz_.emplace_back(&G->coords()[0][0], &G->coords()[0][0] + 3u * G->atomCount);
    }
}

void LoopAtomsBefore::MarkMoved() const {
    if (xyz_.empty()) return;
    LayerRecord &L = PDB[layer_];
    for (u32 k = 0; k < xyz_.size() && first_ + k < L.nbGroups; ++k) {
        const GroupRecord *G = L.groups[first_ + k];
        AtomRecord *A = L.atoms[first_ + k];
        if (!A) continue;
        // A move of rounding size (an atom on the axis of a turn) is no move.
        for (u32 s = 0; s < G->atomCount; ++s)
            if (3u * s + 2 >= xyz_[k].size() || Dist2(&xyz_[k][3u * s], G->coords()[s]) > 1e-8)
                A[s].bfactor = kBfactorUnknown;
    }
}

void ShowLoop(const char *line, LoopListFile &list, u32 lineOffset, u32 lineNumber) {
    constexpr const char *kNoLoop = "Sorry, this line is not a loop of the list.";
    list.lastEdit = {};
    list.moved = 0;
    const char *bang = line ? std::strchr(line, '!') : nullptr;
    int clashes = 0;
    f64 ff = 0, pp = 0, last = 0;
    const char *reals = nullptr;
    if (!bang || bang - line != 24 || !ScanInteger(bang + 1, &clashes, &reals) ||
        std::sscanf(reals, "%lf%lf%lf", &ff, &pp, &last) != 3) {
        ShowLineMessage(kNoLoop, lineNumber, line, "list");
        return;
    }
    if (!list.file) {
        ShowLineMessage(kNoLoop, lineNumber, line, "list");
        return;
    }
    std::rewind(list.file);
    if (ParseLoopFileHeader(list.file, 0, nullptr) != 0) return;
    const i16 layer = gRebuiltLoop.layer;
    const u16 first = gRebuiltLoop.firstGroup, span = gRebuiltLoop.length;
    u16 pairs[kMaxLoopPositions + 2] = {};
    const size_t len = std::strlen(line);
    for (u16 j = 0; j < span; ++j) {
        const size_t at = kSystematicPairColumn + 3u * j;
        i32 t = -1;
        if (at >= len || !ScanInteger(line + at, &t) || t < 0 || t >= loopTor[j].count) {
            ShowLineMessage(kNoLoop, lineNumber, line, "list");
            return;
        }
        pairs[j] = static_cast<u16>(t);
    }
    const LoopAtomsBefore before(layer, first, span);
    RebuildLoopBackbone(pairs);
    before.MarkMoved();
    UpdateSSbonds(layer);
    for (u32 g = first + 1u;
         g < static_cast<u32>(first) + span && g - first - 1u < sizeof gRebuiltLoop.sequence - 1u;
         ++g)
        gRebuiltLoop.sequence[g - first - 1] = static_cast<char>(PDB[layer].groups[g]->kind);
    CountLoopAngles(layer, first, span);
    if (ff == 0 && pp == 0) {
        gRebuiltLoop.PP = LoopScoring().pairEnergy ? LoopScoring().pairEnergy(layer) : 0.0f;
        gRebuiltLoop.clashScore = static_cast<i16>(std::min<u32>(ComputeCACBclashes(layer), 32767));
        PDB[layer].flags |= kLayerRecomputeH;
        gRebuiltLoop.FF = LoopForceFieldEnergy(layer, first, span);
        const f64 *ca = PDB[layer].groups[first + span - 1]->coords()[1];
        const f64 *c = PDB[layer].groups[first + span - 1]->coords()[2];
        const f64 *n = PDB[layer].groups[first + span]->coords()[0];
        const f64 *ca2 = PDB[layer].groups[first + span]->coords()[1];
        const f64 a1 = CalcAngle(ca[0], ca[1], ca[2], c[0], c[1], c[2], n[0], n[1], n[2]);
        const f64 a2 = CalcAngle(c[0], c[1], c[2], n[0], n[1], n[2], ca2[0], ca2[1], ca2[2]);
        // Columns 7 to 60 take the scores and keep their widths: the pair numbers of the
        // positions are read from column 61 on. Scores too wide for them are not written.
        std::string scores;
        AppendFormat(scores, "%8.2f %8.2f!%5d%13.2f%9.2f%9.3f", a1 - 116.6, a2 - 121.9,
                     gRebuiltLoop.clashScore, static_cast<f64>(gRebuiltLoop.FF),
                     static_cast<f64>(gRebuiltLoop.PP), last);
        if (scores.size() == kSystematicPairColumn - 7)
            EditLoopListLine(list, lineOffset, 7, kSystematicPairColumn, scores);
    } else {
        gRebuiltLoop.FF = static_cast<f32>(ff);
        gRebuiltLoop.PP = static_cast<f32>(pp);
        gRebuiltLoop.clashScore = static_cast<i16>(clashes);
    }
}

LoopRanking gLoopListRanking = LoopRanking::kByLength;

namespace {
void ResetLoopRanking() {
    gLoopListRanking = LoopRanking::kByLength;
}
GlobalResetRegistrar gLoopRankingReset(&ResetLoopRanking);

// The scores of one applied line.
struct LineScores {
    f64 clashes = 0, pair = 0, forceField = 0;
};

// Ranks (0 best) of the values, ties sharing the better rank.
std::vector<u32> RanksOf(const std::vector<f64> &v) {
    std::vector<u32> order(v.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](u32 a, u32 b) { return v[a] < v[b]; });
    std::vector<u32> rank(v.size(), 0);
    for (size_t k = 0; k < order.size(); ++k)
        rank[order[k]] =
            k > 0 && v[order[k]] == v[order[k - 1]] ? rank[order[k - 1]] : static_cast<u32>(k);
    return rank;
}

} // namespace

u32 RankLoopList(const std::string &path, LoopRanking by) {
    if (by == LoopRanking::kListOrder) return 0;
    // what the force field could not do for the layer is told once for the list, not once
    // for each line scored
    const OneReportPerJob oneReport;
    std::string text;
    if (!ReadWholeFile(path.c_str(), text)) return 0;
    // The scores of the lines go into this copy of the list, which is written once, ranked.
    LoopListFile list;
    list.path = path;
    list.writeBack = false;
    list.file = std::fopen(path.c_str(), "rb");
    if (!list.file) return 0;
    const bool database = text.compare(0, 5, "#Loop") == 0;
    if (ParseLoopFileHeader(list.file, 0, nullptr) != 0) {
        std::fclose(list.file);
        return 0;
    }
    const i16 layer = gRebuiltLoop.layer;
    const u16 first = gRebuiltLoop.firstGroup, span = gRebuiltLoop.length;
    if (by == LoopRanking::kByLength)
        by = span >= kCombinedRankingSpan ? LoopRanking::kCombined : LoopRanking::kForceField;
    // The lines are placed and scored on a scratch copy of the layer: the user's layer never
    // moves (only the line shown or applied goes into it). Without room for a copy the
    // lines go into the layer itself and its loop is put back afterwards.
    const i16 work = AddScratchCopyOfLayer(layer);
    const i16 scored = work >= 0 ? work : layer;
    const u32 end = std::min<u32>(static_cast<u32>(first) + span, PDB[layer].nbGroups - 1u);
    std::vector<std::vector<f64>> kept;
    for (u32 g = first; g <= end; ++g) {
        const GroupRecord *G = PDB[layer].groups[g];
        kept.emplace_back(G->coords()[0], G->coords()[0] + 3u * G->atomCount);
    }
    // The loop as the user's layer holds it, put into the layer the lines are placed in.
    const auto putBack = [&](i16 into) {
        for (u32 g = first; g <= end; ++g) {
            GroupRecord *G = PDB[into].groups[g];
            const std::vector<f64> &k = kept[g - first];
            std::copy(k.begin(), k.begin() + std::min<size_t>(k.size(), 3u * G->atomCount),
                      G->coords()[0]);
        }
    };
    const i16 control = currentControlLayer;
    currentControlLayer = scored;
    // the scores of the loop the layer holds, which the lists' headers show: the lines
    // scored here are not applied to it
    const RebuiltLoopState shown = gRebuiltLoop;
    // the header: the count line, two lines, the letters, the first group, the distance, and
    // a systematic list's position lines
    size_t at = 0;
    const int headerLines = 6 + (database ? 0 : span);
    for (int k = 0; k < headerLines && at != std::string::npos; ++k) {
        at = text.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    std::vector<size_t> starts;
    std::vector<std::string> lines; // each loop line with its line end, as scored
    for (size_t p = at; p != std::string::npos && p < text.size();) {
        // a last line without a line end is a line too (it gets one: it may move up)
        const size_t e = text.find('\n', p);
        const size_t next = e == std::string::npos ? text.size() : e + 1;
        starts.push_back(p);
        lines.push_back(text.substr(p, next - p) + (e == std::string::npos ? "\n" : ""));
        p = next;
    }
    std::vector<LineScores> scores;
    gRebuiltLoop.layer = scored;
    {
        const LoopForceFieldScope forceField(scored, first, span);
        LongJob job(28); // "Generating Loops..."
        for (size_t k = 0; k < starts.size(); ++k) {
            if (job.Cancelled(static_cast<f64>(starts.size()), static_cast<f64>(scores.size())))
                break;
            const size_t p = starts[k];
            char line[kLineMax];
            std::snprintf(line, sizeof line, "%s", lines[k].substr(0, lines[k].size() - 1).c_str());
            // Each line is placed from the loop the user's layer holds, as a click on it
            // places it, not from the line placed before it: a systematic line sets its
            // torsions by turning the loop as it is, and a closure that cannot bring the loop
            // onto its anchor ends where the rounding of that start leads it.
            putBack(scored);
            if (database)
                ShowLoopFromDB(line, list, static_cast<u32>(p), 0);
            else
                ShowLoop(line, list, static_cast<u32>(p));
            // the line's scores, in its whole text (a line longer than the buffer too)
            const LoopListFile::Edit &edit = list.lastEdit;
            if (!edit.text.empty() && edit.from <= edit.to &&
                edit.to <= lines[k].find_first_of("\r\n"))
                lines[k].replace(edit.from, edit.to - edit.from, edit.text);
            LineScores s;
            s.clashes = gRebuiltLoop.clashScore;
            s.pair = gRebuiltLoop.PP;
            s.forceField = gRebuiltLoop.FF;
            scores.push_back(s);
        }
    }
    std::fclose(list.file);
    // a stopped ranking leaves the list in its own order (the lines scored so far keep
    // their scores)
    const bool whole = scores.size() == starts.size();
    currentControlLayer = control;
    gRebuiltLoop.layer = layer;
    gRebuiltLoop.clashScore = shown.clashScore;
    gRebuiltLoop.badPhiPsi = shown.badPhiPsi;
    gRebuiltLoop.badGX = shown.badGX;
    gRebuiltLoop.weakXP = shown.weakXP;
    gRebuiltLoop.badXP = shown.badXP;
    gRebuiltLoop.accessibility = shown.accessibility;
    gRebuiltLoop.PP = shown.PP;
    gRebuiltLoop.FF = shown.FF;
    gRebuiltLoop.rms = shown.rms;
    std::memcpy(gRebuiltLoop.sequence, shown.sequence, sizeof shown.sequence);
    if (work >= 0) {
        RemoveScratchLayer(work);
    } else {
        putBack(layer);
        UpdateSSbonds(layer);
        PDB[layer].flags |= kLayerRecomputeH;
    }
    if (!whole) return 0;
    std::vector<f64> clash, pair, ff;
    for (const LineScores &s : scores) {
        clash.push_back(s.clashes);
        pair.push_back(s.pair);
        ff.push_back(s.forceField);
    }
    std::vector<f64> key;
    switch (by) {
    case LoopRanking::kClashes:
        key = clash;
        break;
    case LoopRanking::kPairPotential:
        key = pair;
        break;
    case LoopRanking::kForceField:
        key = ff;
        break;
    default: {
        const std::vector<u32> a = RanksOf(clash), b = RanksOf(pair), c = RanksOf(ff);
        for (size_t k = 0; k < scores.size(); ++k)
            key.push_back(static_cast<f64>(a[k]) + b[k] + c[k]);
        break;
    }
    }
    std::vector<u32> order(starts.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](u32 a, u32 b) { return key[a] < key[b]; });
    std::string out = text.substr(0, at);
    for (u32 k : order)
        out += lines[k];
    const bool written = ReplaceFileAtomically(path, [&](int fd, const std::string &) {
        return WriteAllToFd(fd, out.data(), out.size());
    });
    return written ? static_cast<u32>(starts.size()) : 0;
}

} // namespace ormex
