// Pharmacophore points and pharmacophore matching.
#include "measure/pharmacophore.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "align/match.h"
#include "core/alerts.h"
#include "core/frame_state.h"
#include "core/progress.h"
#include "core/reset.h"
#include "measure/het_pairing.h"
#include "measure/ligand_match.h"
#include "model/geometry.h"
#include "model/records.h"
#include "platform/platform.h"

namespace ormex {

// Turns residue groups into typed points and looks for query groups among them by backtracking
// over point assignments. PharmacophoreMatch reads the query groups once, then for each candidate
// group either moves the current table onto it or rebuilds the table, and hands each query that
// passes a count test to AssignmentSearch. The table pharm is global and describes one group at a
// time, so a search sees whichever group was placed or identified last. Identification must
// therefore come before the search, and the table must not change while one runs.
PharmacophoreTable pharm;

namespace {

void ResetPharmacophoreTable() {
    std::memset(&pharm, 0, sizeof pharm);
}
GlobalResetRegistrar gResetPharm(&ResetPharmacophoreTable, 62);

constexpr u16 kProgressMessage = 99;
// A query distance of 5.0 A, for example, accepts table distances from 2.8 to 7.2 A.
constexpr f64 kPairTolerance = 2.2;      // A, between query and candidate distances
constexpr f64 kMaxListedRms = 2.0;       // A
constexpr u32 kCompleteAssignments = 10; // the search ends after one more than this

// The regular hexagon of side 1.4 A in the xz plane, in ring order.
constexpr f64 kRingTemplate[6][3] = {{0, 0, 0},       {1.212, 0, -0.7}, {2.425, 0, 0},
                                     {2.425, 0, 1.4}, {1.212, 0, 2.1},  {0, 0, 1.4}};

// Both slots are range-checked here because callers go on to index elements and coordinates with
// them directly. A bond into another group is refused, as its partner slot counts atoms of that
// other group.
bool InGroupBond(const HetGroup &g, const BondRecord &b) {
    return b.partnerGroup == g.group && b.atom < g.G->atomCount && b.partnerAtom < g.G->atomCount;
}

// Clearing the whole table also zeroes the per-kind counters, which AddPharmacophorePoint only
// ever increments. A name longer than 11 characters is cut to fit, with its terminator.
void StartTable(const HetGroup &g) {
    std::memset(&pharm, 0, sizeof pharm);
    std::snprintf(pharm.groupName, sizeof pharm.groupName, "%s", g.G->name);
}

// The mean of the listed slots of the group; false when a slot is missing or undefined.
bool MeanOf(const HetGroup &g, u32 count, const u16 *slots, f64 out[3]) {
    // The output is written from the start, so a false return leaves zeros or a partial sum in it,
    // not the previous value.
    out[0] = out[1] = out[2] = 0;
    if (count == 0) return false;
    for (u32 k = 0; k < count; ++k) {
        if (slots[k] >= g.G->atomCount) return false;
        const f64 *p = g.G->coords()[slots[k]];
        if (IsUndefinedCoord(p)) return false;
        for (int d = 0; d < 3; ++d)
            out[d] += p[d];
    }
    for (int d = 0; d < 3; ++d)
        out[d] /= count;
    return true;
}

// Whether the table built for one group can be placed on another of the same name: the
// same slots with the same elements, so that every listed slot means the same atom.
bool SameAtoms(const HetGroup &g, const std::vector<u16> &elements) {
    if (elements.size() != g.G->atomCount) return false;
    for (u32 s = 0; s < g.G->atomCount; ++s)
        if (g.Element(s) != elements[s]) return false;
    return true;
}

// Puts the table's points on the atoms of another group; false when one cannot be placed.
bool ReplaceTable(const HetGroup &g) {
    // Positions are overwritten in place as the loop goes. After a false return the table mixes
    // points of two groups and has to be rebuilt before use, which PharmacophoreMatch does.
    for (u32 k = 0; k < pharm.count; ++k)
        if (!MeanOf(g, pharm.atoms[k].count, pharm.atoms[k].slots, pharm.positions[k]))
            return false;
    return true;
}

// The assignment search of one query group against the table.
class AssignmentSearch {
  public:
    AssignmentSearch(const std::vector<f64> &query, const std::vector<u32> &kinds)
        : query_(query), kinds_(kinds), n_(static_cast<u32>(kinds.size())) {
        // Query distances are computed once, as entry u * n + v, because the search reads them
        // over and over while the query stays fixed. The query vectors are held by reference and
        // must outlive this object.
        qd_.resize(n_ * n_);
        for (u32 u = 0; u < n_; ++u)
            for (u32 v = 0; v < n_; ++v)
                qd_[u * n_ + v] = std::sqrt(Dist2(&query_[u * 3], &query_[v * 3]));
    }

    // Runs the search; false when the user stopped it through the progress window.
    bool Run(LongJob &job, u32 groupsTotal, u32 groupIndex) {
        const u32 P = pharm.count;
        complete_ = 0;
        bestRms_ = 99999.99;
        // An empty query or table counts as a finished search with no complete assignment, so the
        // caller lists nothing.
        if (n_ == 0 || P == 0) return true;
        std::vector<u32> assign(n_, 0);
        u32 u = 0;
        u32 steps = 0;
        // Depth-first search: entries 0 to u of assign are the partial assignment, and those
        // before u have already passed Acceptable. Each turn tests only the entry at u, then goes
        // deeper or moves on.
        for (;;) {
            // Cancellation is polled once in 4096 steps to keep the inner loop cheap. After a
            // false return the caller drops this query's result, even if some assignments were
            // already scored.
            if (++steps % 4096 == 0 && job.Cancelled(groupsTotal, groupIndex)) return false;
            bool advance = true;
            if (Acceptable(assign, u)) {
                if (u + 1 < n_) {
                    ++u;
                    assign[u] = 0;
                    advance = false;
                } else {
                    Score(assign);
                    // Ends at the eleventh complete assignment, which bounds the time spent on
                    // queries with many equivalent fits. The best RMS is then the best of those
                    // found so far, not necessarily of all possible ones.
                    if (complete_ > kCompleteAssignments) break;
                }
            }
            // After going one level deeper, the new position must be tested at point 0 first, so
            // the increment below is skipped.
            if (!advance) continue;
            // The odometer: the next point at this position, or back to the previous one.
            ++assign[u];
            bool done = false;
            // The carry. With 3 table points and assign at (0, 2), the increment gives (0, 3);
            // position 1 returns to 0 and position 0 becomes 1, which is tested next. When
            // position 0 itself runs out, everything has been tried.
            while (assign[u] >= P) {
                assign[u] = 0;
                if (u == 0) {
                    done = true;
                    break;
                }
                --u;
                ++assign[u];
            }
            if (done) break;
        }
        return true;
    }

    u32 Complete() const { return complete_; }
    f64 BestRms() const { return bestRms_; }
    const Matrix53 &Best() const { return best_; }

  private:
    // Checks the newest entry against the earlier ones only, since those were checked against each
    // other when they were placed. The kind is compared first because it needs no distance, and a
    // table point may serve just one query point.
    bool Acceptable(const std::vector<u32> &assign, u32 u) const {
        const u32 t = assign[u];
        if (pharm.kinds[t] != kinds_[u]) return false;
        for (u32 v = 0; v < u; ++v) {
            if (assign[v] == t) return false;
            const f64 d = std::sqrt(Dist2(pharm.positions[t], pharm.positions[assign[v]]));
            if (std::fabs(d - qd_[u * n_ + v]) > kPairTolerance) return false;
        }
        return true;
    }

    void Score(const std::vector<u32> &assign) {
        ++complete_;
        // The fit works on scratch copies: the query as the fixed set, the assigned table points
        // as the moving set, in the same order. The RMS below is taken from the original
        // coordinates.
        a_.assign(query_.begin(), query_.end());
        b_.resize(n_ * 3);
        for (u32 u = 0; u < n_; ++u)
            for (int d = 0; d < 3; ++d)
                b_[u * 3 + d] = pharm.positions[assign[u]][d];
        Matrix53 m;
        match(a_.data(), b_.data(), n_, &m);
        f64 sum = 0;
        for (u32 u = 0; u < n_; ++u) {
            const f64 *p = pharm.positions[assign[u]];
            f64 q[3];
            TransformCoord(q, p[0], p[1], p[2], m);
            sum += Dist2(q, &query_[u * 3]);
        }
        // The root of the mean squared deviation per point: two points off by 1 and 3 A give
        // sqrt(10 / 2), about 2.24, which is over the listing limit.
        const f64 rms = std::sqrt(sum / n_);
        // The strict comparison keeps the earlier of two equal fits. The matrix kept carries
        // candidate coordinates onto the query.
        if (rms < bestRms_) {
            bestRms_ = rms;
            best_ = m;
        }
    }

    const std::vector<f64> &query_;
    const std::vector<u32> &kinds_;
    const u32 n_;
    std::vector<f64> qd_, a_, b_;
    u32 complete_ = 0;
    f64 bestRms_ = 99999.99;
    Matrix53 best_{};
};

// The points of a query group: its slots' positions and elements.
struct QueryGroup {
    std::vector<f64> points;
    std::vector<u32> kinds;
    u32 aromatics = 0, carbons = 0, donors = 0, acceptors = 0;
};

// Every atom becomes a query point, whatever its element. One that is none of the four kinds
// enters no counter, and since no point made by IdentifyPharmacophores has its kind, such a group
// never gets a complete assignment.
QueryGroup ReadQuery(const HetGroup &h) {
    QueryGroup q;
    for (u32 s = 0; s < h.G->atomCount; ++s) {
        const u32 e = h.Element(s);
        for (int d = 0; d < 3; ++d)
            q.points.push_back(h.G->coords()[s][d]);
        q.kinds.push_back(e);
        q.aromatics += e == kPharmAromatic;
        q.carbons += e == kPharmCarbon;
        q.donors += e == kPharmDonor;
        q.acceptors += e == kPharmAcceptor;
    }
    return q;
}

bool Defined(const QueryGroup &q) {
    for (f64 v : q.points)
        if (IsUndefinedValue(v)) return false;
    return true;
}

} // namespace

void AddPharmacophorePoint(i16 layer, u16 group, u32 count, const u16 atoms[6], u32 kind) {
    const HetGroup g = HetGroup::Of(layer, group);
    if (!g.G || count > 6) return;
    f64 p[3];
    if (!MeanOf(g, count, atoms, p)) return;
    // One ring is found again from each pair of its neighbouring bonds, up to six times, with its
    // atoms in a different order. The centres then differ by rounding at most, and this test keeps
    // a single point.
    for (u32 k = 0; k < pharm.count; ++k)
        if (pharm.kinds[k] == kind && std::fabs(pharm.positions[k][0] - p[0]) <= 0.001 &&
            std::fabs(pharm.positions[k][1] - p[1]) <= 0.001 &&
            std::fabs(pharm.positions[k][2] - p[2]) <= 0.001)
            return;
    if (pharm.count >= kMaxPharmacophorePoints) return;
    const u32 k = pharm.count++;
    for (int d = 0; d < 3; ++d)
        pharm.positions[k][d] = p[d];
    pharm.kinds[k] = kind;
    pharm.atoms[k].count = count;
    for (u32 i = 0; i < 6; ++i)
        pharm.atoms[k].slots[i] = i < count ? atoms[i] : 0;
    // These counters must stay in step with the kinds stored, because PharmacophoreMatch rules out
    // queries by them before searching.
    pharm.carbons += kind == kPharmCarbon;
    pharm.aromatics += kind == kPharmAromatic;
    pharm.donors += kind == kPharmDonor;
    pharm.acceptors += kind == kPharmAcceptor;
}

void IdentifyAromaticCenter(i16 layer, u16 group) {
    const HetGroup g = HetGroup::Of(layer, group);
    if (!g.G || !g.G->bonds) return;
    const GroupRecord &G = *g.G;
    const f64(*c)[3] = G.coords();
    for (u32 i = 0; i < G.bondCount; ++i) {
        const BondRecord &bi = G.bonds[i];
        if (!InGroupBond(g, bi) || g.Element(bi.atom) == 1 || g.Element(bi.partnerAtom) == 1)
            continue;
        for (u32 j = i + 1; j < G.bondCount; ++j) {
            const BondRecord &bj = G.bonds[j];
            if (!InGroupBond(g, bj) || g.Element(bj.atom) == 1 || g.Element(bj.partnerAtom) == 1)
                continue;
            const u16 a1 = bi.atom, a2 = bi.partnerAtom, b1 = bj.atom, b2 = bj.partnerAtom;
            // Exactly one common end makes the two bonds a path of three atoms. Bonds 3-4 and 4-5
            // share 4 and give the path 3, 4, 5; the same bond recorded twice, as 3-4 and 4-3,
            // matches at two ends and is skipped.
            if ((a1 == b1) + (a1 == b2) + (a2 == b1) + (a2 == b2) != 1) continue;
            const u16 shared = (a1 == b1 || a1 == b2) ? a1 : a2;
            const u16 endI = shared == a1 ? a2 : a1, endJ = shared == b1 ? b2 : b1;
            const u16 path[3] = {endI, shared, endJ};
            f64 fixed[9], moving[9];
            bool defined = true;
            for (int k = 0; k < 3; ++k) {
                defined = defined && !IsUndefinedCoord(c[path[k]]);
                for (int d = 0; d < 3; ++d) {
                    fixed[k * 3 + d] = c[path[k]][d];
                    moving[k * 3 + d] = kRingTemplate[k][d];
                }
            }
            if (!defined) continue;
            Matrix53 m;
            // Lays the first three template corners on the path; the same transform then predicts
            // where the other three ring atoms should be.
            match(fixed, moving, 3, &m);
            u16 ring[6];
            bool found = true;
            // All six corners are looked up, including the three fitted ones, so a path with the
            // wrong angle or bond lengths fails here too. The limit 0.01 is a squared distance,
            // that is 0.1 A. The remaining corners are matched by position alone, without regard
            // to element or bonds.
            for (int k = 0; k < 6 && found; ++k) {
                f64 p[3];
                TransformCoord(p, kRingTemplate[k][0], kRingTemplate[k][1], kRingTemplate[k][2], m);
                found = false;
                for (u32 s = 0; s < G.atomCount; ++s)
                    if (DefinedWithin2(p, c[s], 0.01)) {
                        ring[k] = static_cast<u16>(s);
                        found = true;
                        break;
                    }
            }
            if (found) AddPharmacophorePoint(layer, group, 6, ring, kPharmAromatic);
        }
    }
}

void IdentifyDonorAcceptor(i16 layer, u16 group) {
    const HetGroup g = HetGroup::Of(layer, group);
    if (!g.G) return;
    const GroupRecord &G = *g.G;
    for (u32 s = 0; s < G.atomCount; ++s) {
        u32 kind = 0;
        switch (g.Element(s)) {
        case 6:
            kind = kPharmCarbon;
            break;
        case 8:
            kind = kPharmAcceptor;
            break;
        // A nitrogen starts as an acceptor and turns donor on the first bond to a hydrogen,
        // whichever end the bond is recorded from. In a model without hydrogens, all nitrogens
        // therefore count as acceptors.
        case 7: {
            kind = kPharmAcceptor;
            for (u32 b = 0; G.bonds && b < G.bondCount; ++b) {
                const BondRecord &B = G.bonds[b];
                if (!InGroupBond(g, B)) continue;
                if ((B.atom == s && g.Element(B.partnerAtom) == 1) ||
                    (B.partnerAtom == s && g.Element(B.atom) == 1))
                    kind = kPharmDonor;
            }
            break;
        }
        default:
            break;
        }
        if (kind == 0) continue;
        const u16 slots[6] = {static_cast<u16>(s), 0, 0, 0, 0, 0};
        AddPharmacophorePoint(layer, group, 1, slots, kind);
    }
}

void IdentifyPharmacophores(i16 layer, u16 group) {
    const HetGroup g = HetGroup::Of(layer, group);
    if (!g.G) return;
    // The table must be cleared before the two passes, which only append. Ring centres go in
    // first, so when a group has more points than the table holds, the per-atom points are the
    // first to be left out.
    StartTable(g);
    IdentifyAromaticCenter(layer, group);
    IdentifyDonorAcceptor(layer, group);
}

u32 PharmacophoreMatch(i16 queryLayer, i16 candidateLayer) {
    if (!LayerHasGroups(queryLayer) || !LayerHasGroups(candidateLayer)) return 1;
    char path[1024];
    std::FILE *f = CreateHetMatchList(path);
    if (!f) return 1;
    PutLayerBackUnmoved(candidateLayer);
    const LayerRecord &C = PDB[candidateLayer];
    const LayerRecord &Q = PDB[queryLayer];
    LongJob job(kProgressMessage);
    bool tooLarge = false, stopped = false;
    // The elements of the group the table was built from, to tell whether a group of the
    // same name has the same atoms.
    std::vector<u16> tableElements;
    try {
        std::vector<QueryGroup> queries;
        for (u16 h = 0; h < Q.nbGroups; ++h) {
            const HetGroup qh = HetGroup::Of(queryLayer, h);
            // A missing group is stored as an empty query, not dropped, so that the index in this
            // vector stays the group number written to the list. The empty kinds make the loop
            // below skip it.
            queries.push_back(qh.G ? ReadQuery(qh) : QueryGroup{});
        }
        // A long library shows the progress window too, whatever each search takes.
        for (u16 g = 0; g < C.nbGroups && !stopped; ++g) {
            if (job.Cancelled(C.nbGroups, g)) break;
            const HetGroup cg = HetGroup::Of(candidateLayer, g);
            if (!cg.G) continue;
            const bool sameName =
                std::strncmp(pharm.groupName, cg.G->name, sizeof pharm.groupName) == 0;
            // The order matters: ReplaceTable changes the table, so it runs only once name and
            // atoms agree, and its failure leads to a rebuild. Reuse carries over kinds, ring
            // membership and counters and recomputes positions only. The element list starts
            // empty, so a table left by an earlier call is not reused for a group with atoms.
            if (!sameName || !SameAtoms(cg, tableElements) || !ReplaceTable(cg)) {
                IdentifyPharmacophores(candidateLayer, g);
                tableElements.resize(cg.G->atomCount);
                for (u32 s = 0; s < cg.G->atomCount; ++s)
                    tableElements[s] = cg.Element(s);
            }
            for (u16 h = 0; h < queries.size() && !stopped; ++h) {
                const QueryGroup &q = queries[h];
                // Each query point needs a table point of its own of the same kind, so a query
                // with three carbons cannot fit a table with two. This avoids starting a search
                // that must fail.
                if (q.kinds.empty() || q.aromatics > pharm.aromatics || q.carbons > pharm.carbons ||
                    q.donors > pharm.donors || q.acceptors > pharm.acceptors || !Defined(q))
                    continue;
                if (q.kinds.size() > kMaxQueryPoints) {
                    tooLarge = true;
                    continue;
                }
                AssignmentSearch search(q.points, q.kinds);
                if (!search.Run(job, C.nbGroups, g)) {
                    stopped = true;
                    break;
                }
                if (search.Complete() > 0 && search.BestRms() <= kMaxListedRms) {
                    HetMatchSolution s;
                    s.matched = static_cast<i32>(q.kinds.size());
                    s.rms = static_cast<f32>(search.BestRms());
                    s.matrix = search.Best();
                    WriteHetMatchLine(f, s, queryLayer, candidateLayer, h, g);
                }
                // Searches shorter than 4096 steps never poll for cancellation themselves, so it
                // is done here after each one. Lines already written are kept, and the list is
                // still finished.
                if (job.Cancelled(C.nbGroups, g)) stopped = true;
            }
        }
    } catch (const std::bad_alloc &) {
        // The file and the progress job are both still open when an allocation fails, so this path
        // closes them itself before showing the message.
        std::fclose(f);
        job.End();
        ShowMessage("not enough memory for solutions storage", 0);
        return 1;
    }
    job.End();
    if (tooLarge)
        ShowMessage("Query groups of more than 16 points were not searched (a pharmacophore "
                    "query holds at most 16 points).",
                    0);
    return FinishHetMatchList(f, path) ? 0 : 1;
}

} // namespace ormex
