// Ligand superposition by atom triplets and the "#MATCHHET" list it writes.
#include "measure/ligand_match.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "align/magic_fit.h"
#include "align/match.h"
#include "core/alerts.h"
#include "core/frame_state.h"
#include "core/progress.h"
#include "core/redraw.h"
#include "core/ui_services.h"
#include "core/write_failures.h"
#include "measure/het_pairing.h"
#include "measure/ligand_torsions.h"
#include "model/hbond_grid.h"
#include "model/records.h"
#include "model/transform.h"
#include "platform/platform.h"

namespace ormex {

namespace {

// Superposes one hetero group on another without using atom names, and writes the placements it
// finds as a ranked list. FitHetByTriplets checks the two groups and runs a TripletSearch, which
// fits bonded triplets of like elements, refines each fit on the pairs HetPairing reports, scores
// contacts and ranks the result through Keep. The search moves the real coordinates of the moving
// group, each time from a saved copy, and its destructor restores them. The layer therefore has to
// be at its unmoved coordinates before the search is constructed, or the matrices would start from
// the wrong place.
constexpr u16 kProgressMessage = 99; // "Assigning Parent Groups"
constexpr int kRefinementCycles = 9;

// A triplet of bonded atoms: c the shared atom of two bonds, q and r their other atoms.
struct Triplet {
    u16 c, q, r;
};

bool TouchesHydrogen(const HetGroup &g, const BondRecord &b) {
    return g.Element(b.atom) == 1 || g.Element(b.partnerAtom) == 1;
}

// The triplets of a group: every pair of bonds i < j without hydrogens that share exactly
// one atom. Bonds to another group, or naming a slot the group does not have, are left
// out. With perBond, the triplets of bond i are [perBond[i], perBond[i + 1]).
std::vector<Triplet> Triplets(const HetGroup &g, std::vector<u32> *perBond) {
    // For the bonds 0-1, 1-2 and 1-3 the result is {1,0,2}, {1,0,3} and {1,2,3}, and perBond
    // becomes 0, 2, 3, 3: two triplets start from the first bond, one from the second and none
    // from the third.
    std::vector<Triplet> out;
    const GroupRecord &G = *g.G;
    auto usable = [&](const BondRecord &b) {
        return b.partnerGroup == g.group && b.atom < G.atomCount && b.partnerAtom < G.atomCount &&
               b.atom != b.partnerAtom && g.Element(b.atom) != 1 && g.Element(b.partnerAtom) != 1;
    };
    const u32 nb = G.bonds ? G.bondCount : 0;
    if (perBond) perBond->assign(nb + 1, 0);
    for (u32 i = 0; i < nb; ++i) {
        // Written before the usable test, so that a bond left out still gets a start and thus an
        // empty range.
        if (perBond) (*perBond)[i] = static_cast<u32>(out.size());
        const BondRecord &bi = G.bonds[i];
        if (!usable(bi)) continue;
        for (u32 j = i + 1; j < nb; ++j) {
            const BondRecord &bj = G.bonds[j];
            if (!usable(bj)) continue;
            const u16 a1 = bi.atom, a2 = bi.partnerAtom, b1 = bj.atom, b2 = bj.partnerAtom;
            // usable guarantees two different atoms per bond, so the sum is 0 for bonds that do
            // not touch and 2 for the same bond listed twice, in either direction. Only 1 leaves
            // three distinct atoms.
            const int shared = (a1 == b1) + (a1 == b2) + (a2 == b1) + (a2 == b2);
            if (shared != 1) continue;
            if (a1 == b1)
                out.push_back({a1, a2, b2});
            else if (a1 == b2)
                out.push_back({a1, a2, b1});
            else if (a2 == b1)
                out.push_back({a2, a1, b2});
            else
                out.push_back({a2, a1, b1});
        }
    }
    if (perBond) (*perBond)[nb] = static_cast<u32>(out.size());
    return out;
}

// Contacts of the placed moving group with the unselected groups of the reference layer:
// 2 for a backbone atom of an amino acid or the first atom of another group, else 1.
class ClashCounter {
  public:
    explicit ClashCounter(i16 refLayer) : L_(PDB[refLayer]) {
        // Small layers go without a grid, and Score then visits their groups directly. The grid is
        // built once here and reused for every placement scored.
        if (L_.nbGroups >= 64) {
            grid_.emplace();
            grid_->Build(LayerGridSource(L_));
        }
    }
    // Reads the current coordinates of the moving group, so the placement to be scored must have
    // been applied first. Hydrogens of the moving group are passed over, but reference atoms are
    // counted whatever their element.
    i32 Score(const HetGroup &mov) {
        i32 score = 0;
        const GroupRecord &G = *mov.G;
        for (u32 s = 0; s < G.atomCount; ++s) {
            const u16 e = mov.Element(s);
            if (e == 1) continue;
            const f64 *p = G.coords()[s];
            if (IsUndefinedCoord(p)) continue;
            // The element indexes periodicTable, so a value past its end takes the radius 1.5
            // instead. The reach is then 2.6 and the limit compared with Dist2 is 6.76.
            const f64 reach = (e < kNbElements ? periodicTable[e].radius : 1.5) + 1.1;
            const f64 reach2 = reach * reach;
            auto visit = [&](u32 g) {
                const GroupRecord *R = L_.groups[g];
                // Selected groups include the reference hetero group itself, which the moving
                // group is meant to overlap.
                if (!R || (R->flags & kGroupSelected)) return true;
                for (u32 t = 0; t < R->atomCount; ++t) {
                    const f64 *q = R->coords()[t];
                    if (IsUndefinedCoord(q) || !(Dist2(p, q) < reach2)) continue;
                    const bool heavy = R->kind < 90 ? t <= 4 : t == 0;
                    score += heavy ? 2 : 1;
                }
                return true;
            };
            if (grid_) {
                grid_->CandidatesNear(p, reach, candidates_);
                ForPartners(&candidates_, 0, L_.nbGroups, visit);
            } else {
                ForPartners(nullptr, 0, L_.nbGroups, visit);
            }
        }
        return score;
    }

  private:
    const LayerRecord &L_;
    std::optional<GroupGrid> grid_;
    std::vector<u32> candidates_;
};

// Inserts a solution before the first kept one it matches or beats in both the count and
// the RMS; an exact tie with that one is dropped, and the list keeps at most 63.
void Keep(std::vector<HetMatchSolution> &kept, const HetMatchSolution &s) {
    // Both conditions must hold. With 20 pairs at 0.5 and 18 at 0.9 kept, a solution of 19 at 0.7
    // goes between them. One of 25 at 1.2 has more pairs but a higher RMS than either, so it goes
    // to the end, or is dropped when the list is full.
    auto at = std::find_if(kept.begin(), kept.end(), [&](const HetMatchSolution &k) {
        return k.matched <= s.matched && s.rms <= k.rms;
    });
    if (at != kept.end() && at->matched == s.matched && at->rms == s.rms) return;
    if (at == kept.end() && kept.size() >= kHetSolutionsKept) return;
    kept.insert(at, s);
    if (kept.size() > kHetSolutionsKept) kept.pop_back();
}

// Transforms the saved points and not the current ones, so successive placements replace each
// other instead of adding up. Slots with undefined coordinates are left untouched.
void Place(const HetGroup &g, const std::vector<f64> &saved, const Matrix53 &m) {
    f64(*c)[3] = g.G->coords();
    for (u32 s = 0; s < g.G->atomCount; ++s) {
        const f64 *p = &saved[s * 3];
        if (IsUndefinedCoord(p)) continue;
        TransformCoord(c[s], p[0], p[1], p[2], m);
    }
}

// The least-squares motion of the saved moving points of the listed slots onto the given
// reference points (copies: match centres its arguments).
Matrix53 Fit(const f64 *refPoints, const std::vector<f64> &saved, const u16 *slots, u32 n,
             std::vector<f64> &a, std::vector<f64> &b) {
    a.assign(refPoints, refPoints + 3 * n);
    b.resize(3 * n);
    // The moving points come from the saved coordinates, so each matrix is a whole motion from the
    // unmoved group and never a step on top of an earlier fit.
    for (u32 k = 0; k < n; ++k)
        for (int d = 0; d < 3; ++d)
            b[k * 3 + d] = saved[slots[k] * 3 + d];
    Matrix53 m;
    match(a.data(), b.data(), n, &m);
    return m;
}

// The search of FitHetByTriplets once the groups, the file and the buffers are in place.
class TripletSearch {
  public:
    TripletSearch(const HetGroup &ref, const HetGroup &mov, HetPairing &pairing)
        : ref_(ref), mov_(mov), pairing_(pairing), clashes_(ref.layer) {
        const u32 nA = ref.G->atomCount, nB = mov.G->atomCount;
        // At least 4 pairs, or a quarter of the smaller group when that is more: 30 and 40 slots
        // ask for 7, while 10 and 40 ask for 4 because 10 / 4 gives 2.
        minCount_ = std::max<u32>(4, std::min(nA, nB) / 4);
        saved_.resize(nB * 3);
        for (u32 s = 0; s < nB; ++s)
            for (int d = 0; d < 3; ++d)
                saved_[s * 3 + d] = mov.G->coords()[s][d];
        pairPositions_.resize(nB * 3);
        pairSlots_.resize(nB);
    }

    void Run() {
        std::vector<u32> perBond;
        const std::vector<Triplet> refTriplets = Triplets(ref_, &perBond);
        const std::vector<Triplet> movTriplets = Triplets(mov_, nullptr);
        // perBond has one entry more than there are bonds, so it holds at least one and the
        // subtraction cannot wrap.
        const u32 nb = static_cast<u32>(perBond.size()) - 1;
        LongJob job(kProgressMessage);
        SetCursorShape(kWatchCursor);
        for (u32 i = 0; i < nb; ++i) {
            // Such a bond has an empty range in perBond anyway; skipping it here also saves the
            // progress call.
            if (TouchesHydrogen(ref_, ref_.G->bonds[i])) continue;
            for (u32 t = perBond[i]; t < perBond[i + 1]; ++t)
                TryTriplet(refTriplets[t], movTriplets);
            // Asked once per reference bond, after its triplets are done. Stopping here leaves the
            // solutions gathered so far in kept_.
            if (job.Cancelled(nb, i)) break;
        }
        SetCursorShape(kArrowCursor);
    }

    // The moving group goes back where it was, also when the search was cut short.
    ~TripletSearch() {
        // Being in the destructor, this also runs when Run throws for lack of memory.
        for (u32 s = 0; s < mov_.G->atomCount; ++s)
            for (int d = 0; d < 3; ++d)
                mov_.G->coords()[s][d] = saved_[s * 3 + d];
    }

    const std::vector<HetMatchSolution> &Kept() const { return kept_; }

  private:
    void TryTriplet(const Triplet &r, const std::vector<Triplet> &movTriplets) {
        const u16 ec = ref_.Element(r.c), eq = ref_.Element(r.q), er = ref_.Element(r.r);
        for (const Triplet &m : movTriplets) {
            if (mov_.Element(m.c) != ec || mov_.Element(m.q) != eq || mov_.Element(m.r) != er)
                continue;
            TryPairing(r, {m.c, m.q, m.r});
            // Where the outer atoms are of the same element, the element test cannot tell which
            // corresponds to which, so both assignments are tried.
            TryPairing(r, {m.c, m.r, m.q});
        }
    }

    void TryPairing(const Triplet &r, const Triplet &m) {
        const f64(*rc)[3] = ref_.G->coords();
        f64 refPoints[9];
        const u16 refSlots[3] = {r.c, r.q, r.r};
        for (int k = 0; k < 3; ++k)
            for (int d = 0; d < 3; ++d)
                refPoints[k * 3 + d] = rc[refSlots[k]][d];
        for (int k = 0; k < 9; ++k)
            if (IsUndefinedValue(refPoints[k])) return;
        const u16 movSlots[3] = {m.c, m.q, m.r};
        // Tested on the saved copy, since the group itself still stands where the previous trial
        // put it.
        for (u16 s : movSlots)
            if (IsUndefinedCoord(&saved_[s * 3])) return;
        Matrix53 M = Fit(refPoints, saved_, movSlots, 3, fitA_, fitB_);
        // Evaluate measures the groups as they lie, so the fit has to be applied before the pairs
        // are counted.
        Place(mov_, saved_, M);
        f32 rms = 0;
        u32 same = 0;
        u32 count =
            pairing_.Evaluate(ref_, mov_, pairPositions_.data(), pairSlots_.data(), &rms, &same);
        if (count < minCount_) return;
        // Refinement: fit again on the pairs that came close while that pairs more atoms,
        // or as many with a lower RMS.
        HetMatchSolution best;
        best.matrix = M;
        best.rms = 100000;
        // The first cycle takes the count from above, and as best.matched is still 0 it is
        // accepted. Say it has 6 pairs at 0.8 and the next fit gives 9 at 0.9: more pairs win
        // despite the higher RMS. If the following one gives 9 at 0.9 again, nothing improved and
        // the loop returns to the best placement.
        for (int cycle = 0; cycle < kRefinementCycles; ++cycle) {
            if (cycle > 0)
                count = pairing_.Evaluate(ref_, mov_, pairPositions_.data(), pairSlots_.data(),
                                          &rms, &same);
            if (count < minCount_ || static_cast<i32>(count) < best.matched ||
                (static_cast<i32>(count) == best.matched && !(rms < best.rms))) {
                M = best.matrix;
                count = static_cast<u32>(best.matched);
                rms = best.rms;
                same = static_cast<u32>(best.sameElement);
                break;
            }
            best.matrix = M;
            best.matched = static_cast<i32>(count);
            best.rms = rms;
            best.sameElement = static_cast<i32>(same);
            // Only counted pairs reach the arrays, so moving hydrogens do not steer the fit.
            M = Fit(pairPositions_.data(), saved_, pairSlots_.data(), count, fitA_, fitB_);
            Place(mov_, saved_, M);
        }
        // After a break the group still stands in the rejected placement, and the clash score
        // below reads those coordinates.
        Place(mov_, saved_, M);
        HetMatchSolution s;
        s.matched = static_cast<i32>(count);
        s.sameElement = static_cast<i32>(same);
        s.rms = rms;
        s.matrix = M;
        s.clashScore = clashes_.Score(mov_);
        Keep(kept_, s);
    }

    // Held by reference: the two groups and the pairing must outlive the search.
    const HetGroup &ref_;
    const HetGroup &mov_;
    HetPairing &pairing_;
    ClashCounter clashes_;
    u32 minCount_ = 4;
    std::vector<f64> saved_, pairPositions_, fitA_, fitB_;
    std::vector<u16> pairSlots_;
    std::vector<HetMatchSolution> kept_;
};

// Adapts the layer argument to i16 and drops the result, which is always 1.
void FitHetHook(i16 layer, u16 otherLayer) {
    FitHetByTriplets(layer, static_cast<i16>(otherLayer));
}

} // namespace

u32 EvaluateHetSuperposition(i16 refLayer, u16 refGroup, i16 movLayer, u16 movGroup,
                             f64 *pairPositions, u16 *pairSlots, u32 *count, f32 *rms,
                             u32 *sameElement) {
    // Working in locals lets every output the caller passed receive a value, also when a group is
    // missing or the buffers cannot be had.
    u32 n = 0, same = 0;
    f32 r = 100000;
    const HetGroup ref = HetGroup::Of(refLayer, refGroup), mov = HetGroup::Of(movLayer, movGroup);
    if (ref.G && mov.G) {
        HetPairing pairing;
        if (pairing.Allocate(ref.G->atomCount, mov.G->atomCount)) {
            n = pairing.Evaluate(ref, mov, pairPositions, pairSlots, &r, &same);
            if (n > 0) {
                std::snprintf(gAnswerString, sizeof gAnswerString,
                              "atmcnt=%3u @rms=%5.2f (sameatm_match=%u)", n, static_cast<f64>(r),
                              same);
                gMustRedrawWindow |= kRedrawCommunication;
            }
        }
    }
    if (count) *count = n;
    if (rms) *rms = r;
    if (sameElement) *sameElement = same;
    return n;
}

void WriteHetMatchLine(std::FILE *f, const HetMatchSolution &s, i16 refLayer, i16 movLayer,
                       u16 refGroup, u16 movGroup) {
    // The names go moving layer first, but the layer and group numbers go reference first. The 15
    // matrix values follow row by row, and the clash score ends the line.
    std::fprintf(f, "RTMAT %5d %6.2f %5d %.31s %.31s %2d %2d %4d %4d ", s.matched,
                 static_cast<f64>(s.rms), s.sameElement, PDB[movLayer].name, PDB[refLayer].name,
                 refLayer, movLayer, refGroup, movGroup);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            std::fprintf(f, "%12.8lf ", s.matrix[r][c]);
    std::fprintf(f, "%d\n", s.clashScore);
}

std::FILE *CreateHetMatchList(char *path) {
    path[0] = 0;
    std::FILE *f = CreateNumberedResultFile("match", path);
    if (!f) {
        ReportFailedWrite("Error: Cannot write temp file.");
        return nullptr;
    }
    std::fprintf(f, "#MATCHHET\n");
    return f;
}

bool FinishHetMatchList(std::FILE *f, const char *path) {
    // The line writers do not check fprintf. Flushing first forces buffered data out, so that a
    // full disk shows here, and ferror catches failures of earlier writes.
    const bool written = std::fflush(f) == 0 && !std::ferror(f);
    std::fclose(f);
    if (!written) {
        ReportFailedWrite("Error: Cannot write temp file.");
        return false;
    }
    // Opened only after fclose, when the list is complete on disk. The caller must not use f again
    // on either outcome.
    OpenNewTextWindowAt(path);
    return true;
}

void PutLayerBackUnmoved(i16 layer) {
    LayerRecord &L = PDB[layer];
    if (!(L.flags & kLayerMoved)) return;
    // The move matrix is needed for this step, so it is reset to identity only afterwards.
    MatrixTransformLayer(layer, &L.moveMatrix, 2);
    L.flags &= ~static_cast<u32>(kLayerMoved);
    LoadIndentityMatrix53(L.moveMatrix);
    gMustRedrawWindow |= kRedrawMenus;
}

u32 FitHetByTriplets(i16 refLayer, i16 movLayer) {
    if (!LayerHasGroups(refLayer) || !LayerHasGroups(movLayer)) return 1;
    char path[1024];
    std::FILE *f = CreateHetMatchList(path);
    // From here on each early return has to close f; FinishHetMatchList does it on the normal way
    // out.
    if (!f) return 1;
    const HetGroup ref = HetGroup::FirstSelectedHetero(refLayer);
    const HetGroup mov = HetGroup::FirstSelectedHetero(movLayer);
    // A layer without a selected hetero group counts as 0 atoms and so gets the same message as a
    // group that is too small.
    const u32 nA = ref.G ? ref.G->atomCount : 0, nB = mov.G ? mov.G->atomCount : 0;
    if (nA < 3 || nB < 3) {
        std::fclose(f);
        ShowMessage("Please, select one HET group with at least 3 atoms in each of the two layers "
                    "to match",
                    0);
        return 1;
    }
    if (nA > kMaxHetMatchSlots || nB > kMaxHetMatchSlots) {
        std::fclose(f);
        ShowMessage("Sorry, HET groups of more than 200 atoms are too large to match by atom "
                    "triplets",
                    0);
        return 1;
    }
    std::vector<HetMatchSolution> kept;
    try {
        HetPairing pairing;
        // Allocate has already shown its own message, so none is added here.
        if (!pairing.Allocate(nA, nB)) {
            std::fclose(f);
            return 1;
        }
        // Must come before the search is constructed, which copies the coordinates that all its
        // matrices start from.
        PutLayerBackUnmoved(movLayer);
        TripletSearch search(ref, mov, pairing);
        search.Run();
        // Copied out because the list belongs to the search, which ends with this block and puts
        // the moving group back before any line is written.
        kept = search.Kept();
    } catch (const std::bad_alloc &) {
        std::fclose(f);
        ShowMessage("Not enough memory to allocate requested buffers.", 0);
        return 1;
    }
    for (const HetMatchSolution &s : kept)
        WriteHetMatchLine(f, s, refLayer, movLayer, ref.group, mov.group);
    // The result can be ignored: a failed write has been reported, and the return value is 1
    // either way. With no solutions the list still opens, holding just its first line.
    FinishHetMatchList(f, path);
    return 1;
}

void InstallLigandMatching() {
    InstallFitHet(&FitHetHook);
    InstallRefineHetFit(&RefineHetFitByTorsions);
}

} // namespace ormex
