// The systematic loop builder: angle sets, backbone turns and the depth-first enumeration.
#include "modelling/loop_build.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/progress.h"
#include "core/reset.h"
#include "core/text_numbers.h"
#include "model/geometry.h"
#include "model/records.h"
#include "model/torsion.h"
#include "modelling/loop_db.h"
#include "modelling/loop_geometry.h"
#include "modelling/sidechain_completion.h"
#include "modelling/tools_state.h"
#include "platform/platform.h"

namespace ormex {

// Builds a protein loop between two anchor residues by trying tabulated phi/psi pairs position by
// position, depth first, and dropping a branch that strays too far, breaks a distance constraint
// or clashes twice. BuildLoop loads the angle sets, lays ideal backbones and runs the search,
// which yields pair indices in a candidate array or in a list file. PickBestCSPLoop turns array
// entries back into coordinates, closes them, places side chains and leaves the best in the layer.
// These steps share gRebuiltLoop and loopTor, so a build has to come before a pick or
// RebuildLoopBackbone.
LoopAngleSet loopTorsion[26];
// One set per loop position, copied from the per-letter table at each build and possibly replaced
// by a backbone constraint. The pair indices of a solution point into these entries, so they lose
// their meaning once another build refills the array.
LoopAngleSet loopTor[kMaxLoopPositions];

namespace {

constexpr f64 kPiLoop = 3.141592653589793;

// The largest CA(i)-CA(i + k) distance of a chain, k = 0 .. 21 (single precision values).
constexpr f32 kCACADist[22] = {0.0f,  4.1f,  7.61f, 11.0f, 14.6f, 17.8f, 21.2f, 24.8f,
                               27.8f, 31.3f, 34.1f, 37.1f, 40.8f, 43.5f, 45.8f, 50.9f,
                               51.0f, 53.6f, 56.6f, 56.8f, 59.9f, 61.0f};

// Read while the search runs: `seconds` stops it by elapsed time and `solutions` by the number
// found, whereas `listed` only bounds how many solutions a list keeps.
LoopBuildLimits gLimits;
// When set, position 0 contributes only its psi, so the N-terminal anchor's own atoms stay put.
// The search and the later rebuilding both read it, so it must have the same value in both, or the
// indices would be applied to a different geometry than the one tested.
bool gKeepAnchorPhi = false;
bool gWasCut = false;
LoopBuildStats gStats;

// The limits, the anchor's phi choice and the last build's figures back to their start, so
// that a reset leaves no shortened time limit or kept phi to the next build.
void ResetLoopBuilder() {
    gLimits = LoopBuildLimits{};
    gKeepAnchorPhi = false;
    gWasCut = false;
    gStats = LoopBuildStats{};
}
GlobalResetRegistrar gResetLoopBuilder(&ResetLoopBuilder);

// Gives the live coordinate rows of a group, without a range or null check. Callers hold these
// pointers across turns and rely on seeing the moved positions through them.
f64 (*Xyz(i16 layer, u32 g))[3] {
    return PDB[layer].groups[g]->coords();
}

// The enumeration of one build.
struct Enumeration {
    i16 layer;
    u16 first, span;
    // Non-null selects array mode, in which each solution found goes to the next slot. Null
    // selects list mode, in which solutions pass through the bounded heap `kept` and are written
    // once the search has ended.
    LoopAngleCandidate *candidates;
    u32 capacity;
    std::FILE *list;
    u32 count = 0;
    // The pair index in force at each position. A level puts its entry back to 0 when it is left,
    // so Progress sees 0 for position 1 while position 0 is being changed.
    u16 currT[kMaxLoopPositions] = {};
    bool stop = false;
    // Set while the present path already contains its one permitted clash; the level that set it
    // clears it again.
    bool tolerated = false;
    f64 cacaSquare[22];
    // Pointers into the groups, not copies. The N-terminal anchor is gathered too, and its CB
    // turns when its phi is set, so the clash test follows it without refreshing the context.
    std::vector<const f64 *> contextCA, contextCB;
    std::vector<u16> contextHET;
    LongJob *job = nullptr;
    std::chrono::steady_clock::time_point started;
    u16 chunkFrom = 0, chunkTo = 0xFFFF; // combinations of positions 0 and 1 searched
    std::vector<LoopPositionConstraints> constraints;
    // A list keeps its best solutions only (a bounded max-heap, the worst on top).
    struct Kept {
        bool clash;  // a clash was tolerated on the path
        f32 closure; // |C-N - 1.335| at the closing pair
        u32 order;   // enumeration order, for ties
        f32 dev;     // C-N - 1.335
        std::array<u16, kMaxLoopPositions + 2> idx;
        // Smaller means better: clash-free first, then the smaller closure error, then the earlier
        // find. With this order the heap's front is the worst entry kept, and sorting puts the
        // best first.
        bool operator<(const Kept &o) const {
            if (clash != o.clash) return !clash;
            if (closure != o.closure) return closure < o.closure;
            return order < o.order;
        }
    };
    std::vector<Kept> kept;

    // Whether the CA after level j keeps the constraints of position j.
    bool Constrained(u32 j, const f64 *ca) const {
        // Without a constraints file the vector is empty and every position passes. Otherwise
        // block j belongs to residue first + j + 1, the one whose CA has just been placed by
        // setting position j. Bounds are compared as squares, both ends included.
        if (j >= constraints.size()) return true;
        for (const LoopPointConstraint &c : constraints[j].points) {
            const f64 p[3] = {c.x, c.y, c.z};
            const f64 d2 = Dist2(ca, p);
            if (d2 < c.min2 || d2 > c.max2) return false;
        }
        for (const LoopAtomConstraint &c : constraints[j].atoms) {
            const f64 d2 = Dist2(ca, Xyz(layer, c.group)[c.atom]);
            if (d2 < c.min2 || d2 > c.max2) return false;
        }
        return true;
    }

    // The phi and psi each position was last set to: a torsion changes only when its own
    // position is set (the turns of later positions keep it), so the turn to the next pair
    // is the difference, without measuring the torsion again.
    f64 present[kMaxLoopPositions][2] = {};
    // False until a position's torsion has been set once in this build; the first setting has to
    // measure the starting geometry through SetLoopTorsion.
    bool known[kMaxLoopPositions][2] = {};

    void Turn(u32 j, u16 which, f64 degrees) {
        const u16 g = static_cast<u16>(first + j);
        const u16 end = static_cast<u16>(first + span);
        // The difference is taken as present minus wanted because rotatePhiOrPsi negates the sine.
        // Going from -90 to -30 passes -60 degrees, which raises the torsion by 60.
        if (known[j][which])
            rotatePhiOrPsi(layer, g, end, which, (present[j][which] - degrees) * kPiLoop / 180.0);
        else
            SetLoopTorsion(layer, g, end, which, degrees);
        present[j][which] = degrees;
        known[j][which] = true;
    }

    void SetPair(u32 j) {
        const u16 g = static_cast<u16>(first + j);
        const f64 *pair = loopTor[j].pairs[currT[j]];
        // The first group of a layer has no previous C to define a phi, so only its psi is set; a
        // kept anchor phi is skipped for position 0 alone.
        if (g != 0 && !(j == 0 && gKeepAnchorPhi)) Turn(j, 0, pair[0]);
        Turn(j, 1, pair[1]);
    }

    // The first clash of residue h (the one after the level's group) with the context.
    bool Clashes(u16 h) {
        // Limits are squared distances: 11.56 is 3.4 A for CA against CB, 8.41 is 2.9 A for CA
        // against CA, and 4.0 is 2 A for hetero atoms. The test returns at the first hit, since
        // one clash and several count the same for a residue.
        const GroupRecord *H = PDB[layer].groups[h];
        const f64 *ca = H->coords()[1];
        for (const f64 *cb : contextCB)
            if (Dist2(ca, cb) < 11.56) return true;
        // Walks back over the loop residues already placed and stops before the N-terminal anchor,
        // whose CA is covered by contextCA. For h = first + 1 nothing is left to compare.
        for (u32 g = h - 1u; g > first; --g)
            if (Dist2(ca, Xyz(layer, g)[1]) < 8.41) return true;
        // A glycine, or a residue with no fifth atom slot, has no CB to probe with. Its CA stands
        // in, with the tighter CA-CA limit so that normal spacing is not taken for a clash.
        const bool gly = H->kind == 'G' || H->atomCount < 5;
        const f64 *probe = gly ? ca : H->coords()[4];
        const f64 limit = gly ? 8.41 : 11.56;
        for (const f64 *other : contextCA)
            if (Dist2(probe, other) < limit) return true;
        for (u16 het : contextHET) {
            const GroupRecord *G = PDB[layer].groups[het];
            for (u32 s = 0; s < G->atomCount; ++s)
                if (!IsUndefinedCoord(G->coords()[s]) && Dist2(probe, G->coords()[s]) < 4.0)
                    return true;
        }
        return false;
    }

    void Progress() {
        // Progress is measured on the first two positions only, as deeper levels are pruned
        // unpredictably. With 7 pairs at each, indices 2 and 3 give 2 x 7 + 3 = 17 of 49.
        const f64 n1 = span > 1 ? loopTor[1].count : 1;
        const f64 done = currT[0] * n1 + (span > 1 ? currT[1] : 0);
        if (job && job->Cancelled(loopTor[0].count * n1, done)) stop = true;
        const f64 elapsed =
            std::chrono::duration<f64>(std::chrono::steady_clock::now() - started).count();
        // Raising `stop` does not unwind at once: each level sees it in its own loop and returns,
        // so the recursion ends in an orderly way.
        if (elapsed > gLimits.seconds) stop = true;
    }

    void Record(const u16 closure, f64 bestCN2) {
        u16 idx[kMaxLoopPositions + 2] = {};
        // The last position is left out here because the closing level runs through all its pairs
        // before choosing; its winning index arrives as `closure`.
        for (u32 j = 0; j + 1 < span; ++j)
            idx[j] = currT[j];
        idx[span - 1] = closure;
        if (candidates) {
            LoopAngleCandidate &c = candidates[count];
            c = LoopAngleCandidate{};
            std::memcpy(c.pairIndex, idx, sizeof(u16) * span);
            // Raised while filling the last slot, so the write above stays in bounds on the next
            // call too. With capacity 1, slot 0 is written and the search ends; BuildLoop ensures
            // a capacity of at least 1.
            if (count + 1 >= capacity) stop = true;
        } else {
            // `order` takes the running count, so equal solutions rank by discovery. The signed
            // deviation is kept for the printed line, while its absolute value, set next, does the
            // ranking.
            Kept k{tolerated, 0, count, static_cast<f32>(std::sqrt(bestCN2) - 1.335), {}};
            k.closure = std::fabs(k.dev);
            std::memcpy(k.idx.data(), idx, sizeof(u16) * span);
            const u32 room = std::max<u32>(gLimits.listed, 1u);
            // Once the heap is full, a newcomer enters only if it beats the worst kept one, and
            // that worst one is then dropped. Memory stays bounded by `room` however many
            // solutions turn up.
            if (kept.size() < room || k < kept.front()) {
                kept.push_back(k);
                std::push_heap(kept.begin(), kept.end());
                if (kept.size() > room) {
                    std::pop_heap(kept.begin(), kept.end());
                    kept.pop_back();
                }
            }
        }
        // Counts solutions that the heap refused or later dropped as well, so the `solutions`
        // limit applies to those found, not to those kept.
        ++count;
        if (count >= gLimits.solutions) stop = true;
    }

    // Tries the pairs of position j and recurses for those that survive. Each setting turns all
    // loop residues behind it, so when a level moves to its next pair the deeper positions need no
    // undoing: their torsions are simply set again on the next descent.
    void Visit(u32 j) {
        const u16 g = static_cast<u16>(first + j);
        const u16 anchor = static_cast<u16>(first + span);
        const f64 *n2 = Xyz(layer, anchor)[0];
        const f64 *ca2 = Xyz(layer, anchor)[1];
        // A partial search is bounded here, below position 0: pairs of position 0 outside the
        // inclusive range chunkFrom to chunkTo are set but not explored further.
        if (j == 1u && (currT[0] < chunkFrom || currT[0] > chunkTo)) return;
        // The closing level places no new residue; it looks for the pair that best meets the fixed
        // anchor and records at most one solution for each path. Its psi moves nothing, because
        // the turned range would start at the anchor, so phi alone decides these distances.
        if (j + 1 == span) {
            bool found = false;
            f64 best = 99999.9, bestCN2 = 0;
            u16 closure = 0;
            for (u16 t = 0; t < loopTor[j].count; ++t) {
                currT[j] = t;
                SetPair(j);
                ++gStats.closureTests;
                const f64 *c = Xyz(layer, g)[2];
                const f64 *ca = Xyz(layer, g)[1];
                const f64 cn = Dist2(c, n2), cca = Dist2(c, ca2), can = Dist2(ca, n2);
                // The squared bounds admit a C-N distance of 0.835 to 1.835 A, which is 1.335 give
                // or take 0.5. C to the anchor's CA must be at least 2 A and CA to the anchor's N
                // at least 2.15 A. The remaining gap is left to the closure step.
                if (cn > 0.697225 && cn < 3.367225 && cca >= 4.0 && can >= 4.6225) {
                    found = true;
                    // Among admissible pairs the smallest sum of the three squared distances wins.
                    // C-N 1.44, C-CA 6.25 and CA-N 6.25 make 13.94 and beat a sum of 15, even if
                    // the latter has the better C-N.
                    if (cn + cca + can < best) {
                        best = cn + cca + can;
                        bestCN2 = cn;
                        closure = t;
                    }
                }
            }
            currT[j] = 0;
            if (found) Record(closure, bestCN2);
            return;
        }
        for (u16 t = 0; t < loopTor[j].count && !stop; ++t) {
            currT[j] = t;
            SetPair(j);
            ++gStats.visits;
            Progress();
            if (stop) break;
            const u16 h = static_cast<u16>(g + 1);
            // The number of CA-CA steps still to go from residue h to the anchor, capped at the
            // last table index. In a span of 6 with j = 1, h is first + 2 and reach is 4, so the
            // CA may be at most 14.6 A away.
            const u32 reach = std::min<u32>(first + span - g - 1u, 21u);
            if (Dist2(Xyz(layer, h)[1], ca2) > cacaSquare[reach]) {
                ++gStats.reachCuts;
                continue;
            }
            // Checked before the clash test, so a branch that violates a constraint neither uses
            // up the tolerated clash nor costs a context scan.
            if (!Constrained(j, Xyz(layer, h)[1])) {
                ++gStats.constraintCuts;
                continue;
            }
            const bool clash = Clashes(h);
            // A path may carry one clash. If level 2 clashed and was let through, a clash at level
            // 4 below it cuts that branch; back at level 2, the next pair starts with the
            // allowance restored.
            if (clash && tolerated) {
                ++gStats.clashCuts;
                continue;
            }
            if (clash) {
                tolerated = true;
                ++gStats.tolerated;
            }
            Visit(j + 1);
            // Only the level that spent the allowance gives it back; clearing it elsewhere would
            // let a path collect several clashes.
            if (clash) tolerated = false;
        }
        currT[j] = 0;
    }
};

// The context of a build: CA and CB of the residues outside the loop near the anchors' CA-CA
// line (7.5 A of one of its 7 points), hetero groups within 10 A (at most 100).
void GatherContext(Enumeration &en) {
    const LayerRecord &L = PDB[en.layer];
    const f64 *a = Xyz(en.layer, en.first)[1];
    const f64 *b = Xyz(en.layer, static_cast<u32>(en.first) + en.span)[1];
    f64 pts[7][3];
    // The seven points lie at 0, 1/8 up to 6/8 of the way from the first anchor's CA. With the
    // anchors 16 A apart they stand at 0, 2, 4 up to 12 A.
    for (int k = 0; k < 7; ++k)
        for (int c = 0; c < 3; ++c)
            pts[k][c] = a[c] + k / 8.0 * (b[c] - a[c]);
    // One atom near any of the points is enough to bring in the whole group, so a residue whose
    // side chain reaches toward the line contributes its CA even if that lies farther off.
    const auto near = [&](const GroupRecord *G, f64 limit2) {
        for (u32 s = 0; s < G->atomCount; ++s)
            for (const auto &p : pts)
                if (DefinedWithin2(G->coords()[s], p, limit2)) return true;
        return false;
    };
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        // Leaves out the residues being built and the C-terminal anchor, which the last loop
        // residue has to approach closely. The N-terminal anchor passes this filter on purpose:
        // Clashes does not look at it separately.
        if (g > en.first && g <= static_cast<u32>(en.first) + en.span) continue;
        if (IsAminoAcidKind(G->kind) && G->atomCount >= 2 && near(G, 7.5 * 7.5)) {
            if (!IsUndefinedCoord(G->coords()[1])) en.contextCA.push_back(G->coords()[1]);
            if (G->kind != 'G' && G->atomCount > 4 && !IsUndefinedCoord(G->coords()[4]))
                en.contextCB.push_back(G->coords()[4]);
        } else if (G->kind == kKindHetero && en.contextHET.size() < 100 && near(G, 100.0)) {
            en.contextHET.push_back(static_cast<u16>(g));
        }
    }
}

void InitPair(LoopAngleSet &s, u16 k, f64 phi, f64 psi) {
    s.pairs[k][0] = phi;
    s.pairs[k][1] = psi;
}

} // namespace

// Fills the per-letter table when no angle file can be used. Letters in "BJOUXZ" keep a count of
// 0, and a loop position with no pairs yields no solutions because its level has nothing to try.
void InitDefaultLoopAngles() {
    static const f64 common[7][2] = {{-120, 120},  {60, 30},   {-90, -30}, {-70, -60},
                                     {-120, -175}, {175, 150}, {-90, 120}};
    for (u32 l = 0; l < 26; ++l) {
        LoopAngleSet &s = loopTorsion[l];
        s = LoopAngleSet{};
        const char letter = static_cast<char>('A' + l);
        if (std::strchr("BJOUXZ", letter)) continue;
        for (u16 k = 0; k < 7; ++k)
            InitPair(s, k, common[k][0], common[k][1]);
        s.count = 7;
    }
    // Glycine, with no CB, reaches regions closed to the others: it shares the first six common
    // pairs and has four of its own in place of the seventh, making 10.
    LoopAngleSet &gly = loopTorsion['G' - 'A'];
    for (u16 k = 0; k < 6; ++k)
        InitPair(gly, k, common[k][0], common[k][1]);
    InitPair(gly, 6, 70, -60);
    InitPair(gly, 7, 90, -90);
    InitPair(gly, 8, 75, -120);
    InitPair(gly, 9, -15, -95);
    gly.count = 10;
    // Proline's ring holds its phi, so these pairs stay between -60 and -70 and vary mainly in
    // psi.
    static const f64 pro[7][2] = {{-60, 130},  {-70, 0},   {-70, -30}, {-65, -35},
                                  {-65, -175}, {-60, -60}, {-70, -65}};
    LoopAngleSet &p = loopTorsion['P' - 'A'];
    for (u16 k = 0; k < 7; ++k)
        InitPair(p, k, pro[k][0], pro[k][1]);
    p.count = 7;
}

void ReadLoopAngleLines(std::FILE *f, LoopAngleSet *sets, u16 lines) {
    char line[kLineMax];
    for (u16 l = 0; l < lines; ++l) {
        LoopAngleSet &s = sets[l];
        s = LoopAngleSet{};
        // A nonzero return with text in the buffer is still parsed, so a last line without a
        // newline is not lost; reading stops only when nothing was read.
        if (myfgets(f, line) != 0 && !line[0]) break;
        const char letter = line[0];
        int n = 0;
        if (!letter || !ScanInteger(line + 1, &n)) continue;
        n = std::clamp(n, 0, static_cast<int>(kMaxLoopPairs));
        const size_t len = std::strlen(line);
        u16 k = 0;
        for (; k < n; ++k) {
            // Pair k starts at 7 + 12k, so k = 2 is read from column 31. A line shorter than its
            // count promises ends the set early.
            const size_t at = 7u + 12u * k;
            if (at >= len) break;
            char field[13] = {};
            std::memcpy(field, line + at, std::min<size_t>(12, len - at));
            // The halves are copied apart because full-width numbers may touch: without the cut,
            // strtod could run from phi into the digits of psi.
            char a[7] = {}, b[7] = {};
            std::memcpy(a, field, 6);
            std::memcpy(b, field + 6, 6);
            char *ea = nullptr, *eb = nullptr;
            const f64 phi = std::strtod(a, &ea), psi = std::strtod(b, &eb);
            if (ea == a || eb == b || !std::isfinite(phi) || !std::isfinite(psi)) break;
            InitPair(s, k, static_cast<f32>(phi), static_cast<f32>(psi));
        }
        // The count stored is the number of pairs actually read, not the number announced, so the
        // search cannot meet an unfilled pair.
        s.count = k;
    }
}

void LoadLoopAngles(u16 span) {
    // Shorter loops use a different table: spans up to 5 read the first file, 6 to 8 the second,
    // and longer ones the third. A missing file or a wrong header falls back to the built-in sets.
    const char *name = span < 6 ? "tinyloop.txt" : span <= 8 ? "smalloop.txt" : "initloop.txt";
    std::FILE *f = OpenRegularFile(SetFilePath(gStuffParID, name));
    char line[kLineMax];
    if (!f || myfgets(f, line) != 0 || std::strncmp(line, "#INIT_LOOP", 10) != 0) {
        if (f) std::fclose(f);
        InitDefaultLoopAngles();
        return;
    }
    ReadLoopAngleLines(f, loopTorsion, 26);
    std::fclose(f);
}

// Turns the backbone behind one bond, N-CA for phi (`which` 0) or CA-C for psi (1), up to but not
// including endGroup. The angle is in radians and lowers the torsion when positive. Only slots 0,
// 1, 2 and 4 move: O and the outer side-chain atoms stay behind until SetLoopBackbone renews or
// carries them.
void rotatePhiOrPsi(i16 layer, u16 group, u16 endGroup, u16 which, f64 angle) {
    const f64 *a = Xyz(layer, group)[which];
    const f64 *b = Xyz(layer, group)[which + 1];
    f64 u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const f64 len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    // Coinciding atoms define no axis; written as a negation, the test also rejects a NaN length.
    if (!(len > 1e-9)) return;
    for (f64 &v : u)
        v /= len;
    // The origin is copied because for phi it belongs to the first group turned and is rewritten
    // in the loop below.
    const f64 o[3] = {a[0], a[1], a[2]};
    const f64 c = std::cos(angle), s = -std::sin(angle);
    const f64 t = 1 - c;
    const f64 R[3][3] = {
        {c + u[0] * u[0] * t, u[0] * u[1] * t - u[2] * s, u[0] * u[2] * t + u[1] * s},
        {u[1] * u[0] * t + u[2] * s, c + u[1] * u[1] * t, u[1] * u[2] * t - u[0] * s},
        {u[2] * u[0] * t - u[1] * s, u[2] * u[1] * t + u[0] * s, c + u[2] * u[2] * t}};
    // Phi starts with the group itself, whose C and CB turn about N-CA; psi starts with the next
    // group, since this group's N, CA, C and CB do not depend on it.
    for (u32 g = group + which; g < endGroup; ++g) {
        const GroupRecord *G = PDB[layer].groups[g];
        f64(*p)[3] = Xyz(layer, g);
        for (u32 slot : {0u, 1u, 2u, 4u}) {
            if (slot >= G->atomCount || (slot == 4 && G->kind == 'G')) continue;
            if (IsUndefinedCoord(p[slot])) continue;
            const f64 x = p[slot][0] - o[0], y = p[slot][1] - o[1], z = p[slot][2] - o[2];
            p[slot][0] = o[0] + R[0][0] * x + R[0][1] * y + R[0][2] * z;
            p[slot][1] = o[1] + R[1][0] * x + R[1][1] * y + R[1][2] * z;
            p[slot][2] = o[2] + R[2][0] * x + R[2][1] * y + R[2][2] * z;
        }
    }
}

// Measures the torsion first and turns by the difference, so it works from any starting geometry.
// Phi needs the previous group's C and psi the next group's N; where that neighbour does not exist
// the call does nothing.
void SetLoopTorsion(i16 layer, u16 group, u16 endGroup, u16 which, f64 degrees) {
    f64(*g)[3] = Xyz(layer, group);
    f64 present;
    if (which == 0) {
        if (group == 0) return;
        present = Torsion4(Xyz(layer, group - 1u)[2], g[0], g[1], g[2]);
    } else {
        if (group + 1u >= PDB[layer].nbGroups) return;
        present = Torsion4(g[0], g[1], g[2], Xyz(layer, group + 1u)[0]);
    }
    if (present == kUndefinedTorsion) return; // an atom without a position: nothing to turn from
    rotatePhiOrPsi(layer, group, endGroup, which, (present - degrees) * kPiLoop / 180.0);
}

// Places N, CA and C from the previous residue's backbone, giving that residue a psi of -40, a
// trans peptide at 180 and this one a phi of -65. Residues must be reset in ascending order,
// because each one builds on the positions of the one before.
void ResetAABackbone(i16 layer, u16 g) {
    if (!LayerHasGroups(layer) || g == 0 || g >= PDB[layer].nbGroups) return;
    GroupRecord *G = PDB[layer].groups[g];
    GroupRecord *P = PDB[layer].groups[g - 1];
    if (G->atomCount < 3 || P->atomCount < 3) return;
    G->flags |= kGroupBondedPrev | kGroupBondedNext;
    P->flags |= kGroupBondedNext;
    f64(*p)[3] = P->coords();
    f64(*a)[3] = G->coords();
    const auto n = AddAtomC(p[2][0], p[2][1], p[2][2], p[1][0], p[1][1], p[1][2], p[0][0], p[0][1],
                            p[0][2], 1.335, 116.1, -40.0);
    const auto ca = AddAtomC(n[0], n[1], n[2], p[2][0], p[2][1], p[2][2], p[1][0], p[1][1], p[1][2],
                             1.449, 121.9, 180.0);
    const auto c = AddAtomC(ca[0], ca[1], ca[2], n[0], n[1], n[2], p[2][0], p[2][1], p[2][2], 1.522,
                            G->kind == 'G' ? 110.3 : 110.1, -65.0);
    for (int k = 0; k < 3; ++k) {
        a[0][k] = n[k];
        a[1][k] = ca[k];
        a[2][k] = c[k];
    }
    // Comes last because CB is derived from the backbone atoms just written.
    RebuildLoopCB(layer, g);
}

void SetLoopBuildLimits(const LoopBuildLimits &limits) {
    gLimits = limits;
}

bool LoopBuildWasCut() {
    return gWasCut;
}

const LoopBuildStats &LoopBuildLastStats() {
    return gStats;
}

// Formats one fixed-width line: the signed C-N deviation, zeros in the other number fields, then
// each pair index in three characters. Width matters if the format is changed, since every index
// keeps its own column.
std::string LoopSolutionLine(f64 closureDeviation, const u16 *pairIndex, u16 span) {
    std::string s;
    char head[96];
    std::snprintf(head, sizeof head, "%6.2f %8.2f %8.2f!%5d%13.2f%9.2f%9.3f ",
                  static_cast<f64>(static_cast<f32>(closureDeviation)), 0.0, 0.0, 0, 0.0, 0.0, 0.0);
    s = head;
    for (u32 j = 0; j < span; ++j) {
        char t[8];
        std::snprintf(t, sizeof t, "%2d ", pairIndex[j]);
        s += t;
    }
    s += '\n';
    return s;
}

// Searches the loop between groups first and first + span, so span - 1 residues are rebuilt.
// Returns the number of candidates stored, or of lines listed. In array mode the loop is left as
// the search last set it, so a caller must still place a solution; in list mode the original
// coordinates and flags return.
u32 BuildLoop(i16 layer, u16 first, u16 span, LoopAngleCandidate *candidates, u32 capacity,
              u16 part, u16 parts) {
    gWasCut = false;
    gStats = LoopBuildStats{};
    if (span > kMaxBuiltSpan) {
        ShowMessageCode("Loop too big to be reconstructed this way. Max loop length:", 20, 0);
        return 0;
    }
    if (!LayerHasGroups(layer) || span < 2 || !LoopAnchorsDefined(layer, first, span)) {
        ShowMessage("The loop anchors need N, CA and C atoms.", 0);
        return 0;
    }
    Enumeration en{};
    en.layer = layer;
    en.first = first;
    en.span = span;
    en.candidates = candidates;
    en.capacity = candidates ? std::max<u32>(capacity, 1) : 0;
    std::string listPath;
    if (!candidates) {
        // The number of solutions is not known yet, so the count line is written with 0 here and
        // again once the search is over.
        en.list = NewLoopListFile(&listPath);
        if (!en.list) return 0;
        WriteLoopCountLine(en.list, false, 0);
    }
    // Squared once here so that the reach test can compare squared distances without a root for
    // every setting.
    for (u32 k = 0; k < 22; ++k)
        en.cacaSquare[k] = static_cast<f64>(kCACADist[k]) * static_cast<f64>(kCACADist[k]);
    gRebuiltLoop.nbLoaded = 0;
    gRebuiltLoop.firstGroup = first;
    gRebuiltLoop.length = span;
    gRebuiltLoop.layer = layer;
    // The loop as it was, put back after a build for a list (the user applies a line).
    // The links the ideal backbones set (ResetAABackbone) go back too.
    std::vector<std::vector<f64>> saved;
    std::vector<u32> savedFlags;
    for (u32 g = first; g <= static_cast<u32>(first) + span; ++g) {
        const GroupRecord *G = PDB[layer].groups[g];
        // Copies each group's coordinates as one run of 3 x atomCount numbers, anchors included.
        // It has to happen before the ideal backbones overwrite them.
        saved.emplace_back(G->coords()[0], G->coords()[0] + 3u * G->atomCount);
        savedFlags.push_back(G->flags);
    }
    GatherContext(en);
    LoadLoopAngles(span);
    for (u32 j = 0; j < span; ++j) {
        const u8 kind = PDB[layer].groups[first + j]->kind;
        // Must precede LoadConstraints, which replaces single entries. A kind outside A to Z gets
        // an empty set, and so blocks any solution.
        loopTor[j] = (kind >= 'A' && kind <= 'Z') ? loopTorsion[kind - 'A'] : LoopAngleSet{};
    }
    if (gRebuiltLoop.constraintsFile) {
        // The file stays open between builds, so reading has to start again from its beginning.
        std::rewind(gRebuiltLoop.constraintsFile);
        LoadConstraints(layer, first, span, gRebuiltLoop.constraintsFile, &en.constraints);
    }
    if (en.list) {
        for (int line = 0; line < 2; ++line) {
            for (u32 j = 0; j < span; ++j)
                std::fputs(" 0 ", en.list);
            std::fputc('\n', en.list);
        }
    }
    for (u32 g = first + 1u; g < static_cast<u32>(first) + span; ++g)
        ResetAABackbone(layer, static_cast<u16>(g));
    if (first != 0) PDB[layer].groups[first]->flags |= kGroupBondedPrev | kGroupBondedNext;
    if (en.list) {
        WriteLoopSegmentLines(en.list, layer, first, span);
        for (u32 j = 0; j < span; ++j) {
            // The letter numbers the position (A is the first), not the residue type. Letter,
            // count and blanks fill 7 columns, followed by 12 for each pair, which is the layout
            // ReadLoopAngleLines reads. Written after the constraints, the lines show the sets
            // really searched.
            std::fprintf(en.list, "%c %4d ", 'A' + j, loopTor[j].count);
            for (u16 k = 0; k < loopTor[j].count; ++k)
                std::fprintf(en.list, "%6.1f%6.1f",
                             static_cast<f64>(static_cast<f32>(loopTor[j].pairs[k][0])),
                             static_cast<f64>(static_cast<f32>(loopTor[j].pairs[k][1])));
            std::fputc('\n', en.list);
        }
    }
    // Only the residues between the anchors enter the sequence, and one byte is held back for the
    // terminator. A span of 5 gives four letters and a 0 at index 4.
    for (u32 g = first + 1u;
         g < static_cast<u32>(first) + span && g - first - 1 < sizeof gRebuiltLoop.sequence - 1;
         ++g)
        gRebuiltLoop.sequence[g - first - 1] = static_cast<char>(PDB[layer].groups[g]->kind);
    gRebuiltLoop.sequence[std::min<u32>(span - 1u, sizeof gRebuiltLoop.sequence - 1)] = 0;
    if (parts > 1 && loopTor[0].count > 0) {
        // Rounds up so that no pair of position 0 is missed. With 7 pairs in 3 parts, chunk is 3
        // and the parts cover 0-2, 3-5 and 6-8; indices past 6 simply do not occur. A part number
        // that is too large is taken as the last part.
        const u16 chunk = static_cast<u16>((loopTor[0].count + parts - 1) / parts);
        en.chunkFrom = static_cast<u16>(chunk * std::min<u16>(part, parts - 1));
        en.chunkTo = static_cast<u16>(en.chunkFrom + chunk - 1);
    }
    LongJob job(28);
    en.job = &job;
    en.started = std::chrono::steady_clock::now();
    if (loopTor[0].count > 0) en.Visit(0);
    en.job = nullptr;
    job.End();
    // Filling the caller's array is a normal end, not a cut. Any other stop, by time, by
    // cancelling or by the solution limit, leaves combinations untried.
    gWasCut = en.stop && !(candidates && en.count >= en.capacity);
    u32 solutions = en.count;
    if (en.list) {
        // the kept solutions, best first
        std::sort_heap(en.kept.begin(), en.kept.end());
        for (const Enumeration::Kept &k : en.kept)
            std::fputs(LoopSolutionLine(k.dev, k.idx.data(), span).c_str(), en.list);
        // A list reports the lines it holds, while the number found goes to the statistics. If
        // 3000 were found and 500 kept, the result is 500.
        solutions = static_cast<u32>(en.kept.size());
        gStats.solutionsFound = en.count;
        WriteLoopCountLine(en.list, false, solutions);
        if (gWasCut) {
            // Lines 2 and 3 say where the enumeration stopped.
            std::fseek(en.list, 27, SEEK_SET);
            for (u32 j = 0; j < span; ++j)
                std::fprintf(en.list, "%2d ", en.currT[j]);
            std::fputc('\n', en.list);
        }
        std::fclose(en.list);
        SetLastLoopListPath(listPath);
        for (u32 k = 0; k < saved.size(); ++k) {
            GroupRecord *G = PDB[layer].groups[first + k];
            std::memcpy(G->coords()[0], saved[k].data(), saved[k].size() * sizeof(f64));
            G->flags = savedFlags[k];
        }
    }
    gRebuiltLoop.nbLoaded = solutions;
    return solutions;
}

namespace {

// Splits text at sep into at most n fields (the last one keeps the rest of the line).
std::vector<std::string> Fields(const std::string &text, char sep, size_t n) {
    // At most n - 1 cuts are made: "A:B:C:D" with n = 3 gives "A", "B" and "C:D". At least one
    // field comes back, even for an empty text, so callers check the size for missing fields.
    std::vector<std::string> out;
    size_t from = 0;
    while (out.size() + 1 < n) {
        const size_t at = text.find(sep, from);
        if (at == std::string::npos) break;
        out.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    out.push_back(text.substr(from));
    return out;
}

std::string Trimmed(const std::string &s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// name:chain:number -> group index, or the layer's group count when none.
u16 ResidueOf(i16 layer, const std::vector<std::string> &f) {
    // The group count serves as "not found", as it can never be a valid index; callers test for it
    // before touching the group. An empty chain field means the blank chain.
    if (f.size() < 3 || f[0].size() < 1) return PDB[layer].nbGroups;
    const std::string name = Trimmed(f[0]);
    const char chain = f[1].empty() ? ' ' : f[1][0];
    i32 number = 0;
    if (!ScanInteger(f[2].c_str(), &number) || name.empty()) return PDB[layer].nbGroups;
    return FindResiduePos(layer, name.c_str(), chain, number);
}

// The pairs of set (name, label) in the angles file; false when the set is not there.
bool ReadAngleSet(std::FILE *f, const std::string &name, const std::string &label,
                  LoopAngleSet *set) {
    // Each lookup scans from the top, so constraints may name sets in any order.
    std::rewind(f);
    char line[kLineMax];
    if (myfgets(f, line) != 0 && !line[0]) return false;
    if (std::strncmp(line, "#ORMEX_PHIPSI_SETS", 18) != 0) return false;
    bool found = false;
    while (!(myfgets(f, line) != 0 && !line[0])) {
        // The width 1023 in the format below must stay under kLineMax, or a long word would
        // overrun these buffers.
        char n[kLineMax], l[kLineMax];
        u16 count = 0;
        int used = 0;
        const char *p = nullptr;
        if (std::sscanf(line, "%1023s %1023s%n", n, l, &used) != 2 ||
            !ScanInteger(line + used, &count, &p))
            continue;
        if (name != n || label != l) continue;
        LoopAngleSet s{};
        for (u16 k = 0; k < count && k < kMaxLoopPairs; ++k) {
            f64 phi = 0, psi = 0;
            int more = 0;
            // An unreadable pair ends the set but keeps those before it, as the count grows only
            // after a complete pair.
            if (std::sscanf(p, "%lf %lf%n", &phi, &psi, &more) != 2) break;
            s.pairs[k][0] = phi;
            s.pairs[k][1] = psi;
            s.count = static_cast<u16>(k + 1);
            p += more;
        }
        *set = s; // a later matching line wins
        found = true;
    }
    return found;
}

} // namespace

// Applies the two kinds of constraint in different ways: a backbone line replaces a position's
// entry in loopTor before the search, while a distance line is added to `blocks` and tested during
// it. A line that cannot be used is reported and skipped, and the rest still count.
void LoadConstraints(i16 layer, u16 first, u16 span, std::FILE *file,
                     std::vector<LoopPositionConstraints> *blocks) {
    blocks->assign(span, LoopPositionConstraints{});
    enum { kNone, kBackbone, kDistance } section = kNone;
    char buf[kLineMax];
    const u16 nGroups = PDB[layer].nbGroups;
    while (!(myfgets(file, buf) != 0 && !buf[0])) {
        const std::string line = buf;
        if (line.rfind("#BACKBONE", 0) == 0) {
            section = kBackbone;
            continue;
        }
        if (line.rfind("#DIST", 0) == 0) {
            section = kDistance;
            continue;
        }
        if (line.rfind("#END", 0) == 0) {
            section = kNone;
            continue;
        }
        if (section == kNone || Trimmed(line).empty()) continue;
        if (section == kBackbone) {
            const std::vector<std::string> f = Fields(line, ':', 5);
            if (f.size() < 5) {
                ShowMessage("ignoring backbone constraint for a residue not in loop", 0);
                continue;
            }
            const u16 g = ResidueOf(layer, f);
            // The named residue's own position (position j is the residue first + j).
            if (g >= nGroups || g <= first || g >= first + span) {
                ShowMessage("ignoring backbone constraint for a residue not in loop", 0);
                continue;
            }
            const std::string set = Trimmed(f[3]), label = Trimmed(f[4]);
            if (set != "extended" && set != "helix" && set != "l-helix" && set != "default" &&
                set != "custom") {
                ShowMessage("valid parameters are 'extended','helix','l-helix','default','custom'",
                            0);
                continue;
            }
            // Without an angles file the position keeps the set for its residue type, and reading
            // goes on so that distance lines still take effect.
            if (!gRebuiltLoop.anglesFile) {
                const std::string text =
                    FileNote("Warning: could not open angles file",
                             FolderFilePath(gUsrStuffParID, "angles.txt"),
                             gRebuiltLoop.anglesFileError) +
                    " Will use Default phi/psi but distance constraints will be honoured";
                ShowMessage(text.c_str(), 0);
                continue;
            }
            LoopAngleSet s{};
            // A set that is missing or empty leaves the present one alone; storing an empty set
            // would make the loop unbuildable.
            if (ReadAngleSet(gRebuiltLoop.anglesFile, set, label, &s) && s.count > 0)
                loopTor[g - first] = s;
            continue;
        }
        const std::vector<std::string> parts = Fields(line, '|', 3);
        if (parts.size() < 3) {
            ShowMessage("Constraint refers to an unknown aa", 0);
            continue;
        }
        const std::vector<std::string> from = Fields(parts[0], ':', 4);
        const std::vector<std::string> to = Fields(parts[1], ':', 4);
        const u16 gFrom = from.size() == 4 ? ResidueOf(layer, from) : nGroups;
        const u16 gTo = to.size() == 4 ? ResidueOf(layer, to) : nGroups;
        if (gFrom >= nGroups || gTo >= nGroups) {
            ShowMessage("Constraint refers to an unknown aa", 0);
            continue;
        }
        const u16 aFrom = GetAtomIndexFromName(layer, gFrom, Trimmed(from[3]).c_str());
        // Slots 0, 1, 2 and 4 are the ones the turns move. O, in slot 3, keeps a stale position
        // during the search and cannot be constrained.
        if (aFrom != 0 && aFrom != 1 && aFrom != 2 && aFrom != 4) {
            ShowMessage("can only constrain from N CA C or CB", 0);
            continue;
        }
        const u16 aTo = GetAtomIndexFromName(layer, gTo, Trimmed(to[3]).c_str());
        if (aTo == kNone16) {
            ShowMessage("reference to an unknown atom", 0);
            continue;
        }
        if (gFrom <= first || gFrom >= first + span) {
            ShowMessage("from Constraint should refers to a loop residue (excluding anchors)", 0);
            continue;
        }
        f64 lo = 0, hi = 0;
        if (std::sscanf(parts[2].c_str(), "%lf %lf", &lo, &hi) != 2) {
            ShowMessage("Constraint refers to an unknown aa", 0);
            continue;
        }
        // Squared here to match the squared distances of the search: bounds of 4 and 6 A are
        // stored as 16 and 36.
        const f64 min2 = lo * lo, max2 = hi * hi;
        const u16 k = static_cast<u16>(gFrom - first - 1);
        if (gTo > first && gTo < first + span) {
            if (aTo != 0 && aTo != 1 && aTo != 2 && aTo != 4) {
                ShowMessage("within the loop, can only constrain from or to N CA C or CB", 0);
                continue;
            }
            // Checked when the later of the two residues is placed, against the earlier one.
            const u16 later = std::max(gFrom, gTo), earlier = std::min(gFrom, gTo);
            const u16 atomEarlier = earlier == gFrom ? aFrom : aTo;
            (*blocks)[later - first - 1].atoms.push_back(
                LoopAtomConstraint{earlier, atomEarlier, min2, max2});
        } else {
            // A partner outside the loop is stored by its coordinates at loading time, so the
            // search need not look it up again. Both anchors count as outside.
            const f64 *p = Xyz(layer, gTo)[aTo];
            (*blocks)[k].points.push_back(LoopPointConstraint{p[0], p[1], p[2], min2, max2});
        }
    }
}

namespace {

// The backbone of the loop of gRebuiltLoop from the position sets, closed onto the
// C-terminal anchor, its O and CB rebuilt; the other side-chain atoms follow the backbone.
// Returns what the closure left (A, 0 when closed).
f64 SetLoopBackbone(const u16 *pairIndex) {
    // Angles come from loopTor, so the sets of the build that produced the indices must still be
    // loaded. Torsions are measured afresh, as the loop may stand in any earlier solution's shape.
    const i16 layer = gRebuiltLoop.layer;
    const u16 first = gRebuiltLoop.firstGroup, span = gRebuiltLoop.length;
    const u16 end = static_cast<u16>(first + span);
    // a loop residue without a backbone position (a model's gap) starts from an ideal one
    for (u32 j = 1; j < span; ++j) {
        const f64(*x)[3] = Xyz(layer, first + j);
        if (IsUndefinedCoord(x[0]) || IsUndefinedCoord(x[1]) || IsUndefinedCoord(x[2]))
            ResetAABackbone(layer, static_cast<u16>(first + j));
    }
    // Keeps N, CA and C as they were before the turns; CarrySideChain needs this old frame to
    // bring the atoms the turns left behind to the new one.
    std::vector<std::array<f64, 9>> old(span);
    for (u32 j = 0; j < span; ++j)
        std::memcpy(old[j].data(), Xyz(layer, first + j)[0], 9 * sizeof(f64));
    for (u32 j = 0; j < span; ++j) {
        const u16 g = static_cast<u16>(first + j);
        // An index past the end takes the last pair: 9 with seven pairs becomes 6. A position
        // without pairs is left as it stands.
        const u16 t = std::min<u16>(pairIndex[j], loopTor[j].count ? loopTor[j].count - 1 : 0);
        if (loopTor[j].count == 0) continue;
        if (first != 0 && !(j == 0 && gKeepAnchorPhi))
            SetLoopTorsion(layer, g, end, 0, loopTor[j].pairs[t][0]);
        SetLoopTorsion(layer, g, end, 1, loopTor[j].pairs[t][1]);
    }
    for (u32 j = gKeepAnchorPhi ? 1 : 0; j < span; ++j)
        CarrySideChain(layer, static_cast<u16>(first + j), &old[j][0], &old[j][3], &old[j][6]);
    const f64 left = CloseLoopOntoAnchor(layer, first, span);
    // O and CB are rebuilt only after the closure, which may still shift the backbone they are
    // derived from.
    for (u32 g = first; g < end; ++g) {
        RebuildLoopOxygen(layer, static_cast<u16>(g));
        // a kept anchor has not moved: its CB stays where it was
        if (g != first || !gKeepAnchorPhi) RebuildLoopCB(layer, static_cast<u16>(g));
    }
    return left;
}

// The side chains of the loop residues placed with CompleteSidechain from both ends inward
// (first + 1, last, first + 2, last - 1 ...); the sum of their scores. The N-terminal anchor
// keeps its side chain: with its phi kept, the anchor does not move.
f32 PlaceLoopSidechains(i16 layer, u16 first, u16 span) {
    f32 sum = 0;
    u32 lo = first + 1u, hi = static_cast<u32>(first) + span - 1u;
    bool fromStart = true;
    // For a span of 5 the order is first + 1, first + 4, first + 2, first + 3. Residues near the
    // anchors are settled first, and those in the middle then adapt to them.
    while (lo <= hi) {
        const u32 g = fromStart ? lo++ : hi--;
        sum += CompleteSidechain(layer, static_cast<u16>(g), 0);
        fromStart = !fromStart;
    }
    return sum;
}

} // namespace

void RebuildLoopBackbone(const u16 *pairIndex) {
    SetLoopBackbone(pairIndex);
    const u16 first = gRebuiltLoop.firstGroup;
    const u16 end = static_cast<u16>(first + gRebuiltLoop.length);
    // Both hooks are optional and skipped when not installed; they run on the closed backbone,
    // secondary structure before side chains.
    if (LoopScoring().assignSecondary) LoopScoring().assignSecondary(gRebuiltLoop.layer);
    if (LoopScoring().fixSidechains) LoopScoring().fixSidechains(gRebuiltLoop.layer, first, end);
}

void SetLoopAnchorPhiKept(bool kept) {
    gKeepAnchorPhi = kept;
}

bool LoopAnchorPhiKept() {
    return gKeepAnchorPhi;
}

u16 PickBestCSPLoop(i16 layer, u16 first, u16 span, LoopAngleCandidate *candidates) {
    return PickBestCSPLoop(layer, first, span, candidates, LoopCandidateTest{});
}

u16 PickBestCSPLoop(i16 layer, u16 first, u16 span, LoopAngleCandidate *candidates,
                    const LoopCandidateTest &test, bool required, const LoopCandidateCost &cost) {
    // The count left by BuildLoop says how many array entries are filled. On failure it is set to
    // 0 and 1 is returned; 0 means that a loop stands in the layer.
    const u32 count = gRebuiltLoop.nbLoaded;
    if (!candidates || count == 0 || !LayerHasGroups(layer)) {
        gRebuiltLoop.nbLoaded = 0;
        return 1;
    }
    gRebuiltLoop.layer = layer;
    gRebuiltLoop.firstGroup = first;
    gRebuiltLoop.length = span;
    LayerRecord &L = PDB[layer];
    // Above 100 candidates every second one is evaluated, so 101 give 51. The selection below must
    // use the same step, or it would compare entries that were never scored.
    const u32 step = count > 100 ? 2 : 1;
    const u32 end = static_cast<u32>(first) + span;
    // The layer still holds the shape of the candidate evaluated last, accepted or not, so the
    // winner needs rebuilding only when it is another one.
    u32 lastEvaluated = 0;
    // whether each candidate passed the test (all pass without one)
    std::vector<u8> passed(count, 1);
    // each accepted candidate's cost (all 0 without a cost)
    std::vector<f64> costs(count, 0.0);
    // the force field is prepared once for all the candidates, on a copy of the layer, and
    // what it could not do is told once
    const OneReportPerJob oneReport;
    const LoopForceFieldScope forceField(layer, first, span);
    for (u32 i = 0; i < count; i += step) {
        LoopAngleCandidate &c = candidates[i];
        lastEvaluated = i;
        // a solution the closure cannot bring onto the anchor is no peptide: not acceptable
        SetLoopBackbone(c.pairIndex);
        const bool closes = LoopJoinsAnchors(layer, first, span);
        c.clashSum = PlaceLoopSidechains(layer, first, span);
        // The test sees the finished loop, side chains included, and is asked only when the chain
        // joins. Its refusal excludes a candidate outright only if `required` is set; otherwise it
        // just ranks lower.
        if (closes && test) passed[i] = test(layer, first, span) ? 1 : 0;
        if (c.clashSum > 2.0f || !closes || (required && !passed[i])) {
            c.accepted = 0;
            c.energy = 9999998976.0f;
            continue;
        }
        // The side chains have just moved, so the flag is set before the energy is asked for and
        // hydrogens from the previous candidate are not relied on.
        L.flags |= kLayerRecomputeH;
        c.energy = LoopForceFieldEnergy(layer, first, span);
        c.accepted = c.energy < 2000.0f ? 1 : 0;
        if (c.accepted && cost) costs[i] = cost(layer, first, span);
    }
    // The best: the accepted candidate of lowest energy below span x 1000 (ties keep the
    // earlier; without a force field every energy is 0 and the fewer clashes decide); of
    // those that pass the test when any does. With a cost, the lowest cost first.
    u32 best = count;
    bool bestPassed = false;
    for (u32 i = 0; i < count; i += step) {
        const LoopAngleCandidate &c = candidates[i];
        if (!c.accepted || !(c.energy < span * 1000.0f)) continue;
        // Once a passing candidate leads, one that failed the test cannot replace it, whatever its
        // cost or energy.
        if (bestPassed && !passed[i]) continue;
        const LoopAngleCandidate *b = best == count ? nullptr : &candidates[best];
        // Passing the test outranks cost, cost outranks energy, and energy outranks clashes. A
        // failed candidate of cost 1 gives way to a passing one of cost 3. Strict comparisons keep
        // the earlier of two equals.
        if (!b || (passed[i] && !bestPassed) || costs[i] < costs[best] ||
            (costs[i] == costs[best] &&
             (c.energy < b->energy || (c.energy == b->energy && c.clashSum < b->clashSum)))) {
            best = i;
            bestPassed = passed[i] != 0;
        }
    }
    if (best == count) {
        gRebuiltLoop.nbLoaded = 0;
        return 1;
    }
    if (best != lastEvaluated) {
        // Repeats the evaluation's steps in the same order, because the array stores pair indices
        // and scores but no coordinates.
        SetLoopBackbone(candidates[best].pairIndex);
        PlaceLoopSidechains(layer, first, span);
        L.flags |= kLayerRecomputeH;
    }
    // the N-terminal anchor too: its O (and, unless its phi is kept, its CB and side chain)
    // were rebuilt with the loop
    for (u32 g = first; g < end; ++g)
        if (L.atoms[g])
            for (u32 s = 0; s < L.groups[g]->atomCount; ++s)
                L.atoms[g][s].bfactor = kBfactorUnknown;
    return 0;
}

} // namespace ormex
