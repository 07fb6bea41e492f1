// The structural alignment of two superposed layers.
//
// Each pass looks for the best-superposed pair of neighbouring unplaced residues of mob on
// a pair of neighbouring reference residues lying between the pairs already found, places
// it and extends it forwards and backwards while the alpha carbons stay within 3 A. The
// passes go on until no pair superposes within 2.83 A; the rest is completed.
//
// Cost: the reference residues are indexed by column (for the anchors that bound each
// search) and their alpha carbons in a grid of cells as wide as the starting distance (kept
// across calls inside a StructuralGridScope while the reference stays as it was). The
// starting pairs each mob residue can make (the reference residues near it whose next
// residue lies near mob's next) are listed once, sorted by distance, and the best of each
// residue waits in a heap: a pass takes the heap's top, checking it against the anchors as
// they are now, instead of looking at every residue again. The anchors only close in as
// runs are placed (the placed residues hold reference residues in increasing order), so a
// residue's best pair can only be lost, never bettered: the top that is still in its range
// is the best of all. Where the placed residues do not hold the reference residues in
// increasing order (columns of the reference out of order), every pass scans all
// residues, as the heap could then miss a pair that came back into range.
#include "align/structural.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <queue>
#include <set>
#include <utility>
#include <vector>

#include "align/align_window.h"
#include "align/cell_grid.h"
#include "align/columns.h"
#include "align/msf.h"
#include "align/threading.h"
#include "core/alerts.h"
#include "core/progress.h"
#include "core/redraw.h"
#include "model/geometry.h"
#include "model/records.h"
#include "platform/platform.h"

namespace ormex {

bool gStructuralScanEveryPass = false;
u32 gStructuralGridBuilds = 0;
bool gStructuralGridPerFit = false;

namespace {

constexpr f64 kStartLimit2 = 8.0;          // squared distance that may start a run (2.83 A)
constexpr f64 kExtendLimit2 = 9.0;         // squared distance that extends it (3.0 A)
constexpr u16 kStructProgressMessage = 22; // "Computing Structural Alignment..."

// The alpha carbon of an amino acid, or null when the group is not an amino acid, has no
// slot 1 (the OXT pseudo-group has one slot) or its position is unknown.
const f64 *AlphaCarbon(const GroupRecord *g) {
    if (!IsAlignedGroup(g) || g->atomCount < 2 || IsUndefinedCoord(g->coords()[1])) return nullptr;
    return g->coords()[1];
}

// The reference alpha carbons in cubic cells of the starting distance (a CellGrid). The grid
// holds every alpha carbon of the reference; a look-up passes over those the search leaves
// out (a null entry of its carbons), so one grid serves whatever columns the reference has.
class CarbonGrid {
  public:
    CarbonGrid() = default;
    explicit CarbonGrid(const std::vector<const f64 *> &carbons) : cells_(kSize) {
        for (u32 k = 0; k < carbons.size(); ++k)
            if (carbons[k]) cells_.Add(carbons[k], k);
        cells_.Sort();
    }
    // The indices of the carbons within the starting distance of p, in increasing order.
    void Near(const f64 *p, const std::vector<const f64 *> &carbons, std::vector<u32> &out) const {
        out.clear();
        cells_.ForNear(p, [&](u32 k) {
            const f64 *c = carbons[k];
            if (c && Dist2(c, p) < kStartLimit2) out.push_back(k);
        });
        std::sort(out.begin(), out.end());
    }

  private:
    static constexpr f64 kSize = 2.8284271247461903; // sqrt(8)
    CellGrid cells_;
};

// The grid of one reference kept by the outermost StructuralGridScope, with what it was built
// from: the layer, where each alpha carbon is held and its coordinates.
struct KeptGrid {
    i16 layer = -1;
    std::vector<const f64 *> carbons;
    std::vector<f64> coords;
    CarbonGrid grid;
};
KeptGrid *gKeptGrid = nullptr;

// The reference's alpha carbons as the grid holds them, and their coordinates.
void ReferenceCarbons(const LayerRecord &R, std::vector<const f64 *> &carbons,
                      std::vector<f64> &coords) {
    carbons.resize(R.nbGroups);
    coords.clear();
    for (u32 k = 0; k < R.nbGroups; ++k) {
        carbons[k] = AlphaCarbon(R.groups[k]);
        if (carbons[k]) coords.insert(coords.end(), carbons[k], carbons[k] + 3);
    }
}

// The grid of the reference's alpha carbons: the kept one while a scope lives and the
// reference's carbons are those it was built from, otherwise a new one (kept, in a scope).
const CarbonGrid &ReferenceGrid(i16 ref, CarbonGrid &own) {
    const LayerRecord &R = PDB[ref];
    std::vector<const f64 *> carbons;
    std::vector<f64> coords;
    ReferenceCarbons(R, carbons, coords);
    KeptGrid *kept = gStructuralGridPerFit ? nullptr : gKeptGrid;
    if (kept && kept->layer == ref && kept->carbons == carbons &&
        kept->coords.size() == coords.size() &&
        std::equal(coords.begin(), coords.end(), kept->coords.begin(),
                   [](f64 a, f64 b) { return std::memcmp(&a, &b, sizeof a) == 0; }))
        return kept->grid;
    ++gStructuralGridBuilds;
    CarbonGrid grid(carbons);
    if (!kept) {
        own = std::move(grid);
        return own;
    }
    kept->layer = ref;
    kept->carbons = std::move(carbons);
    kept->coords = std::move(coords);
    kept->grid = std::move(grid);
    return kept->grid;
}

class Deduction {
  public:
    Deduction(i16 ref, i16 mob)
        : mob_(mob), R_(PDB[ref]), M_(PDB[mob]), grid_(ReferenceGrid(ref, ownGrid_)) {
        Index();
    }

    i32 Run() {
        // Shown only when no outer job shows its own; stopped only by a quit signal (a
        // half-made alignment is no answer to Esc).
        LongJob job(kStructProgressMessage, ProgressBar.window == nullptr);
        SetCursorShape(kWatchCursor);
        // Kept to put back when the pairs cross.
        std::vector<u16> former(M_.nbGroups);
        for (u32 g = 0; g < M_.nbGroups; ++g)
            former[g] = M_.groups[g]->alignColumn;
        const u16 formerLength = M_.alignLength;
        for (u32 g = 0; g < M_.nbGroups; ++g)
            M_.groups[g]->alignColumn = kNoColumn;
        u32 assigned = 0;
        i32 answer = kStructAligned;
        for (bool first = true;; first = false) {
            u32 i = 0, k = 0;
            if (!FindStartingPair(i, k)) {
                if (first) {
                    ResetAlignPos(mob_);
                    answer = kStructNotSuperposed;
                } else {
                    AssignPos2RemainingAA(mob_);
                }
                break;
            }
            Place(i, k);
            Place(i + 1, k + 1);
            assigned += 2;
            assigned += ExtendForward(i + 2, k + 2);
            assigned += ExtendBackward(static_cast<i64>(i) - 1, static_cast<i64>(k) - 1);
            if (NoteNewlyPlaced()) {
                for (u32 g = 0; g < M_.nbGroups; ++g)
                    M_.groups[g]->alignColumn = former[g];
                M_.alignLength = formerLength;
                answer = kStructCrossing;
                break;
            }
            if (job.Cancelled(M_.nbGroups, assigned) && job.QuitAsked()) break;
        }
        SetCursorShape(kArrowCursor);
        return answer;
    }

  private:
    // The alpha carbons of both layers and the reference residue of each column (the lowest
    // index holding it).
    void Index() {
        refCarbon_.resize(R_.nbGroups);
        mobCarbon_.resize(M_.nbGroups);
        u32 top = 0;
        for (u32 k = 0; k < R_.nbGroups; ++k) {
            const GroupRecord *G = R_.groups[k];
            // A reference residue without a column has nothing to give.
            refCarbon_[k] = G->alignColumn == kNoColumn ? nullptr : AlphaCarbon(G);
            if (G->alignColumn != kNoColumn) top = std::max<u32>(top, G->alignColumn + 1u);
        }
        refAtColumn_.assign(top, -1);
        for (u32 k = 0; k < R_.nbGroups; ++k) {
            const u16 c = R_.groups[k]->alignColumn;
            if (c != kNoColumn && refAtColumn_[c] < 0) refAtColumn_[c] = static_cast<i32>(k);
        }
        for (u32 i = 0; i < M_.nbGroups; ++i)
            mobCarbon_[i] = AlphaCarbon(M_.groups[i]);
    }

    bool Unplaced(u32 i) const { return M_.groups[i]->alignColumn == kNoColumn; }
    bool MobAminoAcid(u32 i) const { return IsAlignedGroup(M_.groups[i]); }

    // The reference residue holding mob group j's column, or -1.
    i32 RefHolding(u32 j) const {
        const GroupRecord *G = M_.groups[j];
        if (!IsAlignedGroup(G) || G->alignColumn == kNoColumn ||
            G->alignColumn >= refAtColumn_.size())
            return -1;
        return refAtColumn_[G->alignColumn];
    }

    // Best pair of neighbouring unplaced mob residues on neighbouring reference residues
    // between the anchors: the lowest squared distance below 8.0 of the first carbons, the
    // second pair within 8.0; ties keep the lowest mob, then reference index.
    bool FindStartingPair(u32 &bestI, u32 &bestK) {
        if (scanEveryPass_) return ScanForStartingPair(bestI, bestK);
        if (!heapBuilt_) BuildHeap();
        while (!heap_.empty()) {
            const Start top = heap_.top();
            heap_.pop();
            const u32 i = top.i;
            if (!Unplaced(i) || !Unplaced(i + 1)) continue; // never a start again
            const Range r = RangeOf(i);
            if (top.k >= r.start && top.k < r.end) {
                heap_.push(top); // still the residue's best until it is placed
                bestI = i;
                bestK = top.k;
                return true;
            }
            PushBest(i, r);
        }
        return false;
    }

    // A starting pair of mob residue i (and i + 1) on reference residue k (and k + 1).
    struct Start {
        f64 d1; // squared distance of the first carbons
        u32 i, k;
        // The heap's top is the lowest distance, then the lowest mob, then reference index.
        bool operator<(const Start &o) const {
            if (d1 != o.d1) return d1 > o.d1;
            if (i != o.i) return i > o.i;
            return k > o.k;
        }
    };
    struct Range {
        i64 start, end; // the reference residues k with start <= k < end
    };

    // Lists each residue's starting pairs (whatever the anchors) by increasing distance, then
    // reference index, and puts each residue's best within its range in the heap.
    void BuildHeap() {
        heapBuilt_ = true;
        const u32 nM = M_.nbGroups, nR = R_.nbGroups;
        startsFrom_.assign(nM + 1, 0);
        starts_.clear();
        if (nM < 2 || nR < 2) return;
        std::vector<u32> near;
        for (u32 i = 0; i + 1 < nM; ++i) {
            startsFrom_[i] = static_cast<u32>(starts_.size());
            if (!MobAminoAcid(i) || !MobAminoAcid(i + 1)) continue;
            if (!mobCarbon_[i] || !mobCarbon_[i + 1]) continue;
            grid_.Near(mobCarbon_[i], refCarbon_, near);
            const std::size_t from = starts_.size();
            for (u32 k : near) {
                if (k + 1 >= nR || !refCarbon_[k + 1]) continue;
                if (Dist2(refCarbon_[k + 1], mobCarbon_[i + 1]) > kStartLimit2) continue;
                starts_.push_back({Dist2(refCarbon_[k], mobCarbon_[i]), i, k});
            }
            std::sort(starts_.begin() + static_cast<std::ptrdiff_t>(from), starts_.end(),
                      [](const Start &a, const Start &b) {
                          return a.d1 != b.d1 ? a.d1 < b.d1 : a.k < b.k;
                      });
        }
        startsFrom_[nM - 1] = startsFrom_[nM] = static_cast<u32>(starts_.size());
        for (u32 i = 0; i + 1 < nM; ++i)
            if (Unplaced(i) && Unplaced(i + 1)) PushBest(i, RangeOf(i));
    }

    // Puts residue i's best starting pair within r in the heap, if it has one.
    void PushBest(u32 i, const Range &r) {
        for (u32 s = startsFrom_[i]; s < startsFrom_[i + 1]; ++s)
            if (starts_[s].k >= r.start && starts_[s].k < r.end) {
                heap_.push(starts_[s]);
                return;
            }
    }

    // The reference residues a run starting at mob residue i may take: after the one held
    // by the nearest placed residue before i, before the one held by the nearest placed
    // residue from i + 2 on (up to nM - 2).
    Range RangeOf(u32 i) const {
        const u32 nM = M_.nbGroups, nR = R_.nbGroups;
        Range r{0, static_cast<i64>(nR) - 1};
        auto after = placed_.lower_bound(i);
        if (after != placed_.begin()) r.start = RefHolding(*std::prev(after)) + 1;
        if (i + 2 <= nM - 2) {
            const auto upper = placed_.lower_bound(i + 2);
            if (upper != placed_.end() && *upper <= nM - 2) r.end = RefHolding(*upper) - 1;
        }
        return r;
    }

    // Takes the residues placed by the last pass into the ordered set of placed residues;
    // answers true when the placed residues cross (a placed amino acid does not lie after
    // every placed group before it). Where the reference residues they hold do not follow
    // their order, the later passes scan every residue.
    bool NoteNewlyPlaced() {
        bool crossing = false;
        for (u32 g : newlyPlaced_)
            placed_.insert(g);
        for (u32 g : newlyPlaced_) {
            const auto it = placed_.find(g);
            const u16 c = M_.groups[g]->alignColumn;
            const i32 r = RefHolding(g);
            if (it != placed_.begin()) {
                const u32 p = *std::prev(it);
                if (M_.groups[p]->alignColumn >= c) crossing = true;
                if (RefHolding(p) > r) scanEveryPass_ = true;
            }
            if (const auto next = std::next(it); next != placed_.end()) {
                if (M_.groups[*next]->alignColumn <= c) crossing = true;
                if (RefHolding(*next) < r) scanEveryPass_ = true;
            }
        }
        newlyPlaced_.clear();
        return crossing;
    }

    // The former search, looking at every mob residue.
    bool ScanForStartingPair(u32 &bestI, u32 &bestK) {
        const u32 nM = M_.nbGroups, nR = R_.nbGroups;
        if (nM < 2 || nR < 2) return false;
        // Lower anchors: the reference residue after the nearest placed mob residue before i.
        std::vector<i32> lower(nM), upper(nM + 2, -1);
        i32 last = -1;
        for (u32 i = 0; i < nM; ++i) {
            lower[i] = last >= 0 ? last + 1 : 0;
            const i32 r = RefHolding(i);
            if (r >= 0) last = r;
        }
        // Upper anchors: the nearest mob residue at j .. nM-2 holding a reference column.
        for (i64 j = static_cast<i64>(nM) - 2; j >= 0; --j) {
            const i32 r = RefHolding(static_cast<u32>(j));
            upper[j] = r >= 0 ? r : upper[j + 1];
        }
        f64 best = kStartLimit2;
        bool found = false;
        std::vector<u32> near;
        for (u32 i = 0; i + 1 < nM; ++i) {
            if (!MobAminoAcid(i) || !MobAminoAcid(i + 1) || !Unplaced(i) || !Unplaced(i + 1))
                continue;
            if (!mobCarbon_[i] || !mobCarbon_[i + 1]) continue;
            const i64 start = lower[i];
            const i64 end = (i + 2 <= nM - 2 && upper[i + 2] >= 0) ? upper[i + 2] - 1
                                                                   : static_cast<i64>(nR) - 1;
            grid_.Near(mobCarbon_[i], refCarbon_, near);
            for (u32 k : near) {
                if (k < start || k >= end || !refCarbon_[k + 1]) continue;
                const f64 d1 = Dist2(refCarbon_[k], mobCarbon_[i]);
                if (d1 >= best) continue;
                if (Dist2(refCarbon_[k + 1], mobCarbon_[i + 1]) > kStartLimit2) continue;
                best = d1;
                bestI = i;
                bestK = k;
                found = true;
            }
        }
        return found;
    }

    void Place(u32 i, u32 k) {
        M_.groups[i]->alignColumn = R_.groups[k]->alignColumn;
        newlyPlaced_.push_back(i);
    }

    // Squared distance of two alpha carbons; beyond any limit when either is missing.
    f64 Distance(u32 i, u32 k) const {
        if (!mobCarbon_[i] || !refCarbon_[k]) return kExtendLimit2;
        return Dist2(refCarbon_[k], mobCarbon_[i]);
    }

    u32 ExtendForward(u32 i, u32 k) {
        u32 placed = 0;
        const u32 nM = M_.nbGroups, nR = R_.nbGroups;
        for (; k < nR && static_cast<i64>(i) < static_cast<i64>(nM) - 3; ++i, ++k) {
            if (!Unplaced(i) || !MobAminoAcid(i)) break;
            if (!IsRefPairable(k)) continue; // not a residue: the next pair, mob's stays unplaced
            if (Distance(i, k) >= kExtendLimit2) break;
            const GroupRecord *next = M_.groups[i + 1];
            if (next->alignColumn == kNoColumn || next->alignColumn > R_.groups[k]->alignColumn) {
                Place(i, k);
                ++placed;
            }
        }
        return placed;
    }

    u32 ExtendBackward(i64 i, i64 k) {
        u32 placed = 0;
        for (; k >= 1 && i >= 2; --i, --k) {
            const u32 mi = static_cast<u32>(i), rk = static_cast<u32>(k);
            if (!Unplaced(mi) || !MobAminoAcid(mi)) break;
            if (!IsRefPairable(rk)) continue;
            if (Distance(mi, rk) >= kExtendLimit2) break;
            const GroupRecord *before = M_.groups[mi - 1];
            if (before->alignColumn != kNoColumn &&
                before->alignColumn < R_.groups[rk]->alignColumn) {
                Place(mi, rk);
                ++placed;
            }
        }
        return placed;
    }

    // A reference amino acid with a column but no usable alpha carbon still counts as a
    // residue (its distance is beyond the limit, which ends the run); other groups are
    // passed over.
    bool IsRefPairable(u32 k) const {
        return IsAlignedGroup(R_.groups[k]) && R_.groups[k]->alignColumn != kNoColumn;
    }

    i16 mob_;
    LayerRecord &R_;
    LayerRecord &M_;
    std::vector<const f64 *> refCarbon_, mobCarbon_;
    std::vector<i32> refAtColumn_;
    CarbonGrid ownGrid_; // the grid when no scope keeps one
    const CarbonGrid &grid_;
    // The incremental search.
    bool scanEveryPass_ = gStructuralScanEveryPass;
    bool heapBuilt_ = false;
    std::vector<Start> starts_;   // each residue's starting pairs, best first
    std::vector<u32> startsFrom_; // per mob residue, its first in starts_; then the end
    std::priority_queue<Start> heap_;
    std::set<u32> placed_;         // the mob residues placed so far
    std::vector<u32> newlyPlaced_; // placed by the pass under way
};

} // namespace

StructuralGridScope::StructuralGridScope() : outermost_(gKeptGrid == nullptr) {
    if (outermost_) gKeptGrid = new KeptGrid;
}

StructuralGridScope::~StructuralGridScope() {
    if (!outermost_) return;
    delete gKeptGrid;
    gKeptGrid = nullptr;
}

i32 DeduceStructuralAlignment(i16 ref, i16 mob) {
    if (!LayerHasGroups(ref) || !LayerHasGroups(mob) || ref == mob) return kStructNotSuperposed;
    Deduction d(ref, mob);
    return d.Run();
}

void DoDeduceStructuralAlignment() {
    const i16 ref = gAlignRefSeq;
    if (!LayerHasGroups(ref)) return;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        if (l == ref || !LayerHasGroups(l)) continue;
        SaveOldAlignPos();
        const i32 answer = DeduceStructuralAlignment(ref, l);
        if (answer == kStructNotSuperposed) {
            RestoreOldAlignPos();
            ShowMessage("These structures seem to be too badly superimposed to compute a strucural "
                        "alignment",
                        0);
        } else if (answer == kStructCrossing) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "The superposed residues of %s cross each other in the alignment: its "
                          "former alignment was kept.",
                          PDB[l].name);
            ShowMessage(text, 0);
        }
        updateAlignScrollbar();
    }
    gMustRedrawWindow |= kRedrawAlignment;
}

} // namespace ormex
