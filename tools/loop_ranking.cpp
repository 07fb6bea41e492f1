// Which score should put a loop list's best line first: every loop of a table (entry, chain,
// N-terminal anchor residue, loop length) is taken out of its structure (the loop residues'
// coordinates removed), searched in the loop database as Build > Scan Loop Database does,
// and every line of the list applied and scored as a click on it does (CA/CB clashes,
// force-field energy on a scratch copy of the layer, pair potential); the line each ranking
// puts first is compared with the crystal loop (CA RMSD of the loop residues, no
// superposition: the loop sits between its anchors). Prints one line per loop and, per
// length bin, the median CA RMSD and the fraction under 2 A of the first line by each
// ranking: the list's own order (database order), fewest clashes, lowest pair potential,
// lowest force-field energy, the combined rank (sum of the three ranks) and the program's
// ranking by length (kByLength), with the best line of the list for reference.
// docs/loops.md gives the figures and the command. MIN_LENGTH and MAX_LENGTH take the loops
// of those lengths only (a run split into parts); DUMP.tsv gets every scored line: its CA
// RMSD, scores, Ramachandran counts, sequence against the target's, soft clash sums of its
// heavy atoms and its CA coordinates (for trying other rankings without scoring again).
//
//   tool_loop_ranking STUFF_DIR DATA_DIR LOOPS.tsv [MAX_LENGTH [MIN_LENGTH [DUMP.tsv]]]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/fileutil.h"
#include "core/folders.h"
#include "core/reset.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "modelbuild/loop_scoring.h"
#include "modelling/loop_db.h"
#include "modelling/loop_geometry.h"
#include "modelling/loop_lists.h"
#include "modelling/tools_state.h"
#include "platform/headless/headless.h"

using namespace ormex;

namespace {

struct Loop {
    std::string entry;
    char chain = 'A';
    int anchor = 0, length = 0;
};

struct Line {
    f64 rmsd = 0, ff = 0, pp = 0;
    int clashes = 0;
    int rama[4] = {0, 0, 0, 0};
    std::string codes;
    std::vector<f64> ca;
    f64 bbSoft = 0, allSoft = 0;
    int bbHard = 0, allHard = 0;
};

bool Heavy(i16 l, u32 g, u32 a) {
    const AtomRecord &r = PDB[l].atoms[g][a];
    if (r.element == 1) return false;
    const char *n = r.name;
    return !(n[0] == 'H' || (n[0] >= '0' && n[0] <= '9' && n[1] == 'H') ||
             (n[0] == ' ' && n[1] == 'H'));
}

// Soft clash scores of the loop residues with the rest and with themselves.
void ClashScores(i16 l, u16 first, u16 span, Line *s) {
    const u32 lo = first + 1u, hi = static_cast<u32>(first) + span; // loop [lo, hi)
    const LayerRecord &L = PDB[l];
    for (u32 g = lo; g < hi; ++g) {
        const GroupRecord *G = L.groups[g];
        for (u32 a = 0; a < G->atomCount; ++a) {
            if (IsUndefinedCoord(G->coords()[a]) || !Heavy(l, g, a)) continue;
            const bool bb = a < 5;
            for (u32 h = 0; h < L.nbGroups; ++h) {
                if (h >= lo && h < hi && h <= g) continue;        // each loop pair once
                if (h + 1 == g || h == g + 1 || h == g) continue; // bonded neighbours
                const GroupRecord *H = L.groups[h];
                if (!H->atomCount) continue;
                const f64 *ref = H->coords()[H->atomCount > 1 ? 1 : 0];
                if (IsUndefinedCoord(ref) || Dist2(G->coords()[1], ref) > 20 * 20) continue;
                for (u32 b = 0; b < H->atomCount; ++b) {
                    if (IsUndefinedCoord(H->coords()[b]) || !Heavy(l, h, b)) continue;
                    const f64 d = std::sqrt(Dist2(G->coords()[a], H->coords()[b]));
                    if (d >= 3.3) continue;
                    const f64 v = (3.3 - d) * (3.3 - d);
                    const bool both = bb && b < 5;
                    s->allSoft += v;
                    if (d < 2.5) ++s->allHard;
                    if (both) {
                        s->bbSoft += v;
                        if (d < 2.5) ++s->bbHard;
                    }
                }
            }
        }
    }
}

std::FILE *gDump = nullptr;

enum Ranking {
    kListOrder,
    kClashes,
    kPair,
    kForceField,
    kCombined,
    kByLength,
    kBestOfList,
    kRankings
};
const char *const kNames[kRankings] = {
    "list order",     "fewest clashes",
    "pair potential", "force field",
    "combined",       "by length (the program's: force field to 7 residues, combined from 8)",
    "best of list"};

u16 GroupOf(i16 l, char chain, int number) {
    for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
        const GroupRecord *G = PDB[l].groups[g];
        if (G->chain == chain && std::atoi(G->resNum) == number && IsAminoAcidKind(G->kind) &&
            !(G->flags & (kGroupOXT | kGroupHHT)))
            return static_cast<u16>(g);
    }
    return kNone16;
}

std::vector<f64> LoopCA(i16 l, u16 first, u16 span) {
    std::vector<f64> v;
    for (u32 g = first + 1u; g < static_cast<u32>(first) + span; ++g)
        v.insert(v.end(), PDB[l].groups[g]->coords()[1], PDB[l].groups[g]->coords()[1] + 3);
    return v;
}

f64 Rmsd(const std::vector<f64> &a, const std::vector<f64> &b) {
    f64 s = 0;
    for (size_t k = 0; k < a.size(); ++k)
        s += (a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(s / static_cast<f64>(a.size() / 3));
}

// Ranks (0 best) of the lines by a value, ties sharing the better rank.
std::vector<u32> RanksBy(const std::vector<Line> &lines, f64 (*value)(const Line &)) {
    std::vector<u32> r(lines.size(), 0);
    for (size_t i = 0; i < lines.size(); ++i)
        for (size_t j = 0; j < lines.size(); ++j)
            r[i] += value(lines[j]) < value(lines[i]) ? 1 : 0;
    return r;
}

// The first line (in list order) of lowest key.
template <typename Key> size_t FirstBy(const std::vector<Line> &lines, Key key) {
    size_t best = 0;
    for (size_t i = 1; i < lines.size(); ++i)
        if (key(i) < key(best)) best = i;
    return best;
}

// Every line of the database list of the loop, applied and scored; empty when none.
std::vector<Line> ScoreList(i16 l, u16 first, u16 span, const std::vector<f64> &crystal) {
    std::vector<Line> out;
    if (ScanLoops(l, first, span, nullptr) == 0) return out;
    const std::string path = LastLoopListPath();
    std::string text;
    if (!ReadWholeFile(path.c_str(), text)) return out;
    LoopListFile list;
    list.path = path;
    list.writeBack = false; // the scores are taken from the rebuilt loop, not from the file
    list.file = std::fopen(path.c_str(), "rb");
    if (!list.file) return out;
    const LoopForceFieldScope forceField(l, first, span);
    size_t at = 0;
    for (int header = 0; header < 6 && at < text.size(); ++header)
        at = text.find('\n', at) + 1;
    while (at > 0 && at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        char line[kLineMax];
        std::snprintf(line, sizeof line, "%s", text.substr(at, end - at).c_str());
        ShowLoopFromDB(line, list, static_cast<u32>(at), 0);
        Line s;
        s.rmsd = Rmsd(LoopCA(l, first, span), crystal);
        s.clashes = gRebuiltLoop.clashScore;
        s.ff = gRebuiltLoop.FF;
        s.pp = gRebuiltLoop.PP;
        s.rama[0] = gRebuiltLoop.badPhiPsi;
        s.rama[1] = gRebuiltLoop.badGX;
        s.rama[2] = gRebuiltLoop.weakXP;
        s.rama[3] = gRebuiltLoop.badXP;
        s.codes = gRebuiltLoop.sequence;
        s.ca = LoopCA(l, first, span);
        ClashScores(l, first, span, &s);
        out.push_back(s);
        at = end + 1;
    }
    std::fclose(list.file);
    return out;
}

f64 Median(std::vector<f64> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 4) {
        std::fprintf(
            stderr, "usage: %s STUFF_DIR DATA_DIR LOOPS.tsv [MAX_LENGTH [MIN_LENGTH [DUMP.tsv]]]\n",
            argv[0]);
        return 2;
    }
    const std::string stuff = argv[1], data = argv[2];
    const int maxLength = argc > 4 ? std::atoi(argv[4]) : 99;
    const int minLength = argc > 5 ? std::atoi(argv[5]) : 0;
    if (argc > 6) gDump = std::fopen(argv[6], "w");
    std::vector<Loop> loops;
    {
        std::ifstream in(argv[3]);
        std::string row;
        while (std::getline(in, row)) {
            if (row.empty() || row[0] == '#') continue;
            std::istringstream r(row);
            Loop b;
            r >> b.entry >> b.chain >> b.anchor >> b.length;
            if (r && b.length <= maxLength && b.length >= minLength) loops.push_back(b);
        }
    }
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    UseStuffFolders(stuff.c_str());
    const std::string temp = "/tmp/ormex_loop_ranking_" + std::to_string(getpid());
    std::filesystem::create_directories(temp);
    SetFolderPath(kFolderTemp, temp.c_str());
    gTempParID = kFolderTemp;
    if (LoadRotoLibFile((stuff + "/Rotolib.aa").c_str()) != kRotolibOK) {
        std::fprintf(stderr, "cannot read %s/Rotolib.aa\n", stuff.c_str());
        return 1;
    }
    InstallLoopScoringFunctions();
    // length bin -> ranking -> RMSD of the first line
    std::map<int, std::vector<f64>> bins[kRankings];
    std::printf("entry chain anchor length lines | CA RMSD of the first line: list clashes pair "
                "ff combined by-length best\n");
    for (const Loop &b : loops) {
        while (nbLayer >= 0) {
            DestroyLayer(nbLayer);
            ResetLayerInfos(nbLayer);
            --nbLayer;
        }
        const std::string file = data + "/" + b.entry + ".pdb.gz";
        if (LoadPdbLayers(file.c_str(), nullptr, 0) <= 0) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        const i16 l = 0;
        currentControlLayer = l;
        const u16 first = GroupOf(l, b.chain, b.anchor);
        if (first == kNone16) {
            std::fprintf(stderr, "%s: no residue %c%d\n", b.entry.c_str(), b.chain, b.anchor);
            return 1;
        }
        const u16 span = static_cast<u16>(b.length + 1);
        const std::vector<f64> crystal = LoopCA(l, first, span);
        // the loop residues lose their coordinates: nothing of the crystal loop is left
        for (u32 g = first + 1u; g < static_cast<u32>(first) + span; ++g)
            for (u32 s = 0; s < PDB[l].groups[g]->atomCount; ++s)
                for (int k = 0; k < 3; ++k)
                    PDB[l].groups[g]->coords()[s][k] = kUndefinedCoord;
        const std::vector<Line> lines = ScoreList(l, first, span, crystal);
        if (lines.empty()) {
            std::printf("%s %c %d %d 0 | no loop found\n", b.entry.c_str(), b.chain, b.anchor,
                        b.length);
            continue;
        }
        if (gDump) {
            std::string target;
            for (u32 g = first + 1u; g < static_cast<u32>(first) + span; ++g)
                target += static_cast<char>(PDB[l].groups[g]->kind);
            for (size_t i = 0; i < lines.size(); ++i) {
                const Line &x = lines[i];
                std::fprintf(gDump,
                             "%s\t%c\t%d\t%d\t%zu\t%.3f\t%d\t%.2f\t%.2f\t%d\t%d\t%d\t%d\t%s\t%s\t%."
                             "3f\t%.3f\t%d\t%d\t",
                             b.entry.c_str(), b.chain, b.anchor, b.length, i, x.rmsd, x.clashes,
                             x.ff, x.pp, x.rama[0], x.rama[1], x.rama[2], x.rama[3], target.c_str(),
                             x.codes.c_str(), x.bbSoft, x.allSoft, x.bbHard, x.allHard);
                for (size_t k = 0; k < x.ca.size(); ++k)
                    std::fprintf(gDump, k ? " %.3f" : "%.3f", x.ca[k]);
                std::fprintf(gDump, "\n");
            }
            std::fflush(gDump);
        }
        const std::vector<u32> rc = RanksBy(lines, [](const Line &x) { return f64(x.clashes); });
        const std::vector<u32> rp = RanksBy(lines, [](const Line &x) { return x.pp; });
        const std::vector<u32> rf = RanksBy(lines, [](const Line &x) { return x.ff; });
        size_t pick[kRankings];
        pick[kListOrder] = 0;
        pick[kClashes] = FirstBy(lines, [&](size_t i) { return lines[i].clashes; });
        pick[kPair] = FirstBy(lines, [&](size_t i) { return lines[i].pp; });
        pick[kForceField] = FirstBy(lines, [&](size_t i) { return lines[i].ff; });
        pick[kCombined] = FirstBy(lines, [&](size_t i) { return rc[i] + rp[i] + rf[i]; });
        pick[kByLength] = span >= kCombinedRankingSpan ? pick[kCombined] : pick[kForceField];
        pick[kBestOfList] = FirstBy(lines, [&](size_t i) { return lines[i].rmsd; });
        std::printf("%s %c %d %d %zu |", b.entry.c_str(), b.chain, b.anchor, b.length,
                    lines.size());
        for (int r = 0; r < kRankings; ++r) {
            std::printf(" %.2f", lines[pick[r]].rmsd);
            bins[r][b.length].push_back(lines[pick[r]].rmsd);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::filesystem::remove_all(temp);
    // the table: per length bin, median CA RMSD / fraction under 2 A
    const std::pair<int, int> binRanges[] = {{4, 5}, {6, 7}, {8, 9}, {10, 12}, {4, 7}, {8, 12}};
    std::printf("\n| first line by | 4-5 | 6-7 | 8-9 | 10-12 | 4-7 | 8-12 |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (int r = 0; r < kRankings; ++r) {
        std::printf("| %s |", kNames[r]);
        for (const auto &[lo, hi] : binRanges) {
            std::vector<f64> v;
            for (const auto &[length, values] : bins[r])
                if (length >= lo && length <= hi) v.insert(v.end(), values.begin(), values.end());
            const size_t under = static_cast<size_t>(
                std::count_if(v.begin(), v.end(), [](f64 x) { return x < 2.0; }));
            if (v.empty())
                std::printf(" - |");
            else
                std::printf(" %.2f / %zu of %zu |", Median(v), under, v.size());
        }
        std::printf("\n");
    }
    return 0;
}
