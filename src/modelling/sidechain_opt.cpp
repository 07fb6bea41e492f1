// Side-chain optimisation: the quick fix, the exhaustive search and simulated annealing.
#include "modelling/sidechain_opt.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/progress.h"
#include "core/redraw.h"
#include "core/write_failures.h"
#include "model/clash.h"
#include "model/hbond.h"
#include "model/hbond_grid.h"
#include "model/layers.h"
#include "model/mutation_state.h"
#include "model/pdb_finish.h"
#include "model/pdb_support.h"
#include "model/pdbwrite_output.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "model/terminal_groups.h"
#include "modelling/placement.h"
#include "modelling/tools_state.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// The grid the contact energy and the objective are looked up in while an optimiser runs.
const GroupGrid *gOptGrid = nullptr;

constexpr u16 kNoRotamer = 65535;

f32 ContactEnergy(i16 layer, u16 group) {
    return static_cast<f32>(SideChainScore(layer, group, gOptGrid));
}
SidechainEnergyFn gEnergy = &ContactEnergy;

i16 AcceptSchedule() {
    return 0;
}
AnnealDialogFn gAnnealDialog = &AcceptSchedule;

u32 gS1 = 12415, gS2 = 22217;

// A residue taken by an optimiser: its block, its rotamers that passed the pruning, and the
// side chain it had before (to mark the residues whose side chain changed).
struct Candidate {
    u16 group = 0;
    u16 firstAtom = 0;
    u16 count = 0;
    u8 kind = 0;
    u32 flags = 0;
    std::vector<u8> allowed;
    u16 trial = 0, accepted = 0, best = 0;
    f32 energy = 0;
    std::vector<f64> before;
};

// The residue's slots as its template wants them (a same-kind rebuild first when the loader
// left another count), and its block selected in gMutation. False when it cannot be placed.
bool Prepare(i16 layer, u16 g) {
    if (!IsPlaceableResidue(layer, g)) return false;
    GroupRecord *G = PDB[layer].groups[g];
    const int t = FindTemplateByCode(static_cast<char>(G->kind));
    gMutation.layer = layer;
    gMutation.group = g;
    if (G->atomCount != 4 + aaName[t].nbSideChain) {
        MutateSidechain(0, 0);
        gMutateInProgress = 0;
        G = PDB[layer].groups[g];
        if (G->atomCount != 4 + aaName[t].nbSideChain) return false;
    }
    InitRotamerLib(G->kind, static_cast<i32>(G->flags));
    return true;
}

i32 Place(i16 layer, const Candidate &c, u16 r) {
    gMutation.layer = layer;
    gMutation.group = c.group;
    gMutation.firstAtom = c.firstAtom;
    gMutation.rotamerCount = c.count;
    gMutation.currentRotamer = r;
    return getNextRotamer();
}

std::vector<f64> SideChainOf(i16 layer, u16 g) {
    const GroupRecord &G = *PDB[layer].groups[g];
    return std::vector<f64>(&G.coords()[4][0], &G.coords()[0][0] + 3u * G.atomCount);
}

// A side chain the optimiser changed is no longer the observed one: its atoms' B-factors
// become unknown and the residue is marked rebuilt. Unchanged residues keep their data.
void MarkIfRebuilt(i16 layer, u16 g, const std::vector<f64> &before) {
    GroupRecord &G = *PDB[layer].groups[g];
    const std::vector<f64> now = SideChainOf(layer, g);
    if (now.size() == before.size() &&
        std::memcmp(now.data(), before.data(), now.size() * sizeof(f64)) == 0)
        return;
    AtomRecord *A = PDB[layer].atoms[g];
    for (u32 s = 4; s < G.atomCount; ++s)
        A[s].bfactor = kBfactorUnknown;
    G.flags |= kGroupSideIncomplete;
}

struct ScopedOptGrid {
    explicit ScopedOptGrid(i16 layer) : layer_(layer) {
        grid.Build(LayerGridSource(PDB[layer]));
        gOptGrid = &grid;
        SetPlacementGrid(&grid);
    }
    ~ScopedOptGrid() {
        gOptGrid = nullptr;
        SetPlacementGrid(nullptr);
    }
    void Update(u16 g) { grid.Update(LayerGridSource(PDB[layer_]), g); }
    i16 layer_;
    GroupGrid grid;
};

// The selected residues an optimiser takes (glycine left out when asked); false after the
// note when there are more than max.
bool CollectCandidates(i16 layer, u16 max, bool withoutGlycine, std::vector<Candidate> &out) {
    const LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G || !(G->flags & kGroupSelected) || !IsPlaceableResidue(layer, static_cast<u16>(g)))
            continue;
        if (withoutGlycine && G->kind == 'G') continue;
        if (out.size() >= max) {
            ShowMessageCode("Too many simultaneously selected sidechains. Max = ", max, 0);
            out.clear();
            return false;
        }
        Candidate c;
        c.group = static_cast<u16>(g);
        out.push_back(c);
    }
    return true;
}

// Selects each candidate's block and keeps the rotamers whose side chain makes fewer than
// two clashes with other residues' backbones (all of them when none does). Candidates that
// cannot be placed, and glycines, drop out.
void Prune(i16 layer, std::vector<Candidate> &cands) {
    std::vector<Candidate> kept;
    for (Candidate &c : cands) {
        if (!Prepare(layer, c.group)) continue;
        const GroupRecord &G = *PDB[layer].groups[c.group];
        if (G.kind == 'G' || gMutation.rotamerCount == 0) continue;
        c.kind = G.kind;
        c.flags = G.flags;
        c.firstAtom = gMutation.firstAtom;
        c.count = gMutation.rotamerCount;
        c.before = SideChainOf(layer, c.group);
        c.allowed.assign(c.count, 0);
        bool any = false;
        for (u16 r = 0; r < c.count; ++r) {
            Place(layer, c, r);
            if (CountBackboneClashForOneGroup(layer, c.group, 0, PDB[layer].nbGroups) < 2)
                c.allowed[r] = 1, any = true;
        }
        if (!any) c.allowed.assign(c.count, 1);
        kept.push_back(std::move(c));
    }
    cands.swap(kept);
}

f32 EnergySum(i16 layer, std::vector<Candidate> &cands) {
    f32 sum = 0;
    for (Candidate &c : cands) {
        c.energy = gEnergy(layer, c.group);
        sum += c.energy;
    }
    return sum;
}

// One group's term of the layer's contact score (EvaluateSystemEnergy).
i32 GroupTerm(i16 layer, u16 g, const GroupGrid *grid) {
    return PDB[layer].groups[g] ? SideChainScore(layer, g, grid) : 0;
}

} // namespace

i64 EvaluateSystemEnergy(i16 layer, const GroupGrid *grid, std::vector<i32> *terms) {
    if (terms) terms->clear();
    if (!LayerHasGroups(layer)) return 0;
    const LayerRecord &L = PDB[layer];
    i64 sum = 0;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const i32 t = GroupTerm(layer, static_cast<u16>(g), grid);
        if (terms) terms->push_back(t);
        sum += t;
    }
    return sum;
}

namespace {

// The layer's contact score (EvaluateSystemEnergy) kept per group, updated around a residue
// that changed.
class ContactObjective {
  public:
    explicit ContactObjective(i16 layer) : layer_(layer) {
        sum_ = EvaluateSystemEnergy(layer, gOptGrid, &terms_);
    }
    // Before a residue moves: the groups near where it is.
    void Before(u16 g) { Near(g, near_); }
    // After it moved (and the grid followed): the terms of the groups near either place.
    void After(u16 g) {
        std::vector<u32> now;
        Near(g, now);
        now.insert(now.end(), near_.begin(), near_.end());
        now.push_back(g);
        for (u32 k : now) {
            if (k >= terms_.size() || !PDB[layer_].groups[k]) continue;
            const i32 t = GroupTerm(layer_, static_cast<u16>(k), gOptGrid);
            sum_ += t - terms_[k];
            terms_[k] = t;
        }
    }
    f64 Value() const { return terms_.empty() ? 0.0 : static_cast<f64>(sum_) / terms_.size(); }

  private:
    void Near(u16 g, std::vector<u32> &out) {
        out.clear();
        f64 lo[3], hi[3];
        const LayerRecord &L = PDB[layer_];
        if (!gOptGrid || !DefinedBox(L, g, 0, L.groups[g]->atomCount, lo, hi)) {
            for (u32 k = 0; k < L.nbGroups; ++k)
                out.push_back(k);
            return;
        }
        gOptGrid->Candidates(lo, hi, 6.0, out);
    }
    i16 layer_;
    std::vector<i32> terms_;
    std::vector<u32> near_;
    i64 sum_ = 0;
};

// The packing terms the quick fix weighs beside the placement score. The placement score
// counts only contacts under the clash distance (2.2 A) and H-bonds, so most rotamers of a
// residue tie on it; these terms part them:
// - a soft overlap of each side-chain atom beyond CB with the heavy atoms of other groups
//   closer than the sum of their radii (2.6 A for two polar atoms, which may H-bond):
//   kOverlapWeight x (depth / 0.2 A) squared;
// - a reward of kContactWeight for each such pair within 1.5 A beyond that distance (a
//   side chain that packs against its neighbours rather than pointing into the solvent);
// - the rotamer's rarity in the library: kRarityWeight x ln(p of the block's most probable
//   rotamer / p of this one).
// With them the quick fix recovers 0.76 of crystal chi1 angles, 0.61 with the score alone
// (docs/sidechains.md).
constexpr f64 kOverlapWeight = 1.0;
constexpr f64 kContactWeight = 0.05;
constexpr f64 kRarityWeight = 2.0;
constexpr f64 kPolarPairDistance = 2.6;
constexpr f64 kContactReach = 1.5;
// Passes of the quick fix after the first, each residue again against its neighbours' new
// side chains, until none changes its choice.
constexpr int kRefinementPasses = 4;

// Heavy-atom radii (A) of the overlap term.
f64 PackRadius(u16 element) {
    switch (element) {
    case 7:
        return 1.55;
    case 8:
        return 1.52;
    case 16:
        return 1.8;
    default:
        return 1.7;
    }
}

// The overlap and contact terms of the residue's side chain as it is placed.
f64 PackingTerm(i16 layer, u16 g) {
    const LayerRecord &L = PDB[layer];
    const GroupRecord &G = *L.groups[g];
    const AtomRecord *A = L.atoms[g];
    f64 lo[3], hi[3];
    if (G.atomCount <= 5 || !DefinedBox(L, g, 5, G.atomCount, lo, hi)) return 0;
    constexpr f64 kReach = 2 * 1.8 + kContactReach;
    std::vector<u32> near;
    if (gOptGrid)
        gOptGrid->Candidates(lo, hi, kReach, near);
    else
        for (u32 k = 0; k < L.nbGroups; ++k)
            near.push_back(k);
    f64 e = 0;
    for (u32 j : near) {
        if (j == g || !L.groups[j]) continue;
        const GroupRecord &J = *L.groups[j];
        const AtomRecord *B = L.atoms[j];
        for (u16 t = 0; t < J.atomCount; ++t) {
            const f64 *p = J.coords()[t];
            if (IsUndefinedCoord(p)) continue;
            for (u16 s = 5; s < G.atomCount; ++s) {
                const f64 *q = G.coords()[s];
                if (IsUndefinedCoord(q)) continue;
                const f64 dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
                const f64 d2 = dx * dx + dy * dy + dz * dz;
                if (d2 > kReach * kReach) continue;
                const u16 ea = A[s].element, eb = B[t].element;
                if (ea == 16 && eb == 16) continue; // disulfides: the placement score's own
                const bool polar = (ea == 7 || ea == 8) && (eb == 7 || eb == 8);
                const f64 r0 = polar ? kPolarPairDistance : PackRadius(ea) + PackRadius(eb);
                const f64 d = std::sqrt(d2);
                if (d < r0)
                    e += kOverlapWeight * (r0 - d) * (r0 - d) / 0.04;
                else if (d < r0 + kContactReach)
                    e -= kContactWeight;
            }
        }
    }
    return e;
}

// The rarity term of rotamer r of the residue's block (0 for a library without
// probabilities).
f64 RarityTerm(u8 kind, u32 flags, u16 r) {
    const RotamerIndex *b = RotamerBlockOf(kind, RotamerClass(flags));
    const RotamerInfo *mine = b ? RotamerInfoOf(*b, r) : nullptr;
    if (!mine) return 0;
    const f64 top = RotamerInfoOf(*b, 0)->probability + 1.0;
    return kRarityWeight * std::log(top / (mine->probability + 1.0));
}

u16 DrawIndex(u16 k) {
    const f64 u = AnnealRandom();
    i32 i = static_cast<i32>((u - 0.001) * k);
    if (i < 0) i = 0;
    if (i >= k) i = k - 1;
    return static_cast<u16>(i);
}

u16 DrawAllowed(const Candidate &c) {
    for (int tries = 0; tries < 100000; ++tries) {
        const u16 r = DrawIndex(c.count);
        if (c.allowed[r]) return r;
    }
    for (u16 r = 0; r < c.count; ++r)
        if (c.allowed[r]) return r;
    return 0;
}

} // namespace

namespace {

// An installed energy may prepare the layer (terminal groups, hydrogens) when it scores a
// residue: the terminal groups are added before the candidates are taken, so that no
// preparation inserts groups during a search.
void AddTerminalGroupsForEnergy(i16 layer) {
    if (gEnergy == &ContactEnergy) return;
    DoAddOXT(layer);
    DoAddNH3(layer);
}

} // namespace

void InstallSidechainEnergy(SidechainEnergyFn fn) {
    gEnergy = fn ? fn : &ContactEnergy;
}
void InstallAnnealDialog(AnnealDialogFn fn) {
    gAnnealDialog = fn ? fn : &AcceptSchedule;
}

void ResetAnnealRandom() {
    gS1 = 12415;
    gS2 = 22217;
}

f64 AnnealRandom() {
    i64 s1 = gS1, s2 = gS2;
    i64 k = s1 / 53668;
    s1 = 40014 * (s1 - k * 53668) - k * 12211;
    if (s1 < 0) s1 += 2147483563;
    k = s2 / 52774;
    s2 = 40692 * (s2 - k * 52774) - k * 3791;
    if (s2 < 0) s2 += 2147483399;
    gS1 = static_cast<u32>(s1);
    gS2 = static_cast<u32>(s2);
    i64 z = s1 - s2;
    if (z <= 0) z += 2147483562;
    return static_cast<f64>(z) / 2147483563.0;
}

i32 DoFixSelectedSidechains(i16 layer, u16 first, u16 end, u8 showProgress) {
    if (layer < 0 || layer >= kMaxLayers || layer > nbLayer || !PDB[layer].groups) return 0;
    LayerRecord &L = PDB[layer];
    if (end > L.nbGroups) end = L.nbGroups;
    const bool rangeMode = first != 0 || end != L.nbGroups;
    SetCursorShape(kWatchCursor);
    u32 total = 0;
    for (u32 g = first; g < end; ++g)
        if (rangeMode || (L.groups[g] && (L.groups[g]->flags & kGroupSelected))) ++total;
    DestroyHandHbonds(layer);
    ProgressGuard progress;
    // A range (the residues around a rebuilt loop) is a step of a larger job: no window.
    LongJob clock(27, showProgress && !rangeMode ? LongJob::kWindow : LongJob::kSilent);
    i32 sum = 0;
    u32 done = 0;
    {
        ScopedOptGrid grid(layer);
        // From both ends inward: first, last, second, second-to-last, ...
        std::vector<u16> order;
        for (i32 lo = first, hi = static_cast<i32>(end) - 1; lo <= hi; ++lo, --hi) {
            order.push_back(static_cast<u16>(lo));
            if (hi > lo) order.push_back(static_cast<u16>(hi));
        }
        std::vector<Candidate> placed;
        std::vector<i32> scores; // the placement score of each residue's kept rotamer
        i32 empty = 0;           // 9999 for each residue whose block has no rotamer
        // The best rotamer of one residue against everything around it now; returns the
        // placement score of the one kept and whether it differs from the one in place.
        auto fix = [&](Candidate &c, bool &changed) {
            const GroupRecord &G = *L.groups[c.group];
            f64 bound = kNoRotamerScore;
            u16 best = 0;
            for (u16 r = 0; r < c.count; ++r) {
                const i32 s = Place(layer, c, r);
                const f64 e = s + PackingTerm(layer, c.group) + RarityTerm(G.kind, G.flags, r);
                if (e < bound) bound = e, best = r;
            }
            changed = best != c.best;
            c.best = best;
            const i32 score = Place(layer, c, best);
            grid.Update(c.group);
            return score;
        };
        bool cancelled = false;
        for (u16 g : order) {
            const GroupRecord *G = L.groups[g];
            if (!G || (!rangeMode && !(G->flags & kGroupSelected))) continue;
            ++done;
            if (G->kind == 'G' || !IsPlaceableResidue(layer, g)) continue;
            Candidate c;
            c.before = SideChainOf(layer, g);
            if (!Prepare(layer, g)) continue;
            if (gMutation.rotamerCount == 0) {
                empty += kNoRotamerScore;
                continue;
            }
            c.group = g;
            c.firstAtom = gMutation.firstAtom;
            c.count = gMutation.rotamerCount;
            c.best = kNoRotamer;
            bool changed = false;
            scores.push_back(fix(c, changed));
            placed.push_back(std::move(c));
            if (clock.Cancelled(total, done)) {
                cancelled = true;
                break;
            }
        }
        // Later passes: each residue again, now against the side chains placed after it,
        // until no choice changes.
        for (int pass = 0; pass < kRefinementPasses && !cancelled; ++pass) {
            u32 changes = 0;
            for (std::size_t k = 0; k < placed.size(); ++k) {
                bool changed = false;
                scores[k] = fix(placed[k], changed);
                changes += changed;
                if (clock.Cancelled(total, total)) {
                    cancelled = true;
                    break;
                }
            }
            if (changes == 0) break;
        }
        sum = empty;
        for (i32 s : scores)
            sum += s;
        for (const Candidate &c : placed)
            MarkIfRebuilt(layer, c.group, c.before);
    }
    gMutateInProgress = 0;
    progress.Close();
    SetCursorShape(kArrowCursor);
    if (rangeMode) gRebuiltLoop.clashScore = static_cast<i16>(sum > 32767 ? 32767 : sum);
    L.flags |= kLayerRecomputeH;
    gMustRedrawWindow |= kRedrawGraphic | kRedrawControlList | kRedrawAlignment;
    return sum;
}

i32 FixSidechainsAfresh(i16 layer, u16 first, u16 end) {
    if (layer < 0 || layer >= kMaxLayers || layer > nbLayer || !PDB[layer].groups) return 0;
    LayerRecord &L = PDB[layer];
    // the side chains taken off, each put back if the fix does not place its residue
    std::vector<std::pair<u16, std::vector<f64>>> taken;
    for (u32 g = first; g < end && g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G || G->kind == 'G' || !Prepare(layer, static_cast<u16>(g)) ||
            gMutation.rotamerCount == 0)
            continue;
        taken.emplace_back(static_cast<u16>(g), SideChainOf(layer, static_cast<u16>(g)));
        GroupRecord &P = *L.groups[g]; // Prepare may have given the group new slots
        for (u32 s = 4; s < P.atomCount; ++s)
            for (int c = 0; c < 3; ++c)
                P.coords()[s][c] = kUndefinedCoord;
    }
    const i32 sum = DoFixSelectedSidechains(layer, first, end, 0);
    for (const auto &[g, xyz] : taken) {
        GroupRecord &P = *L.groups[g];
        if (P.atomCount <= 4 || !IsUndefinedCoord(P.coords()[4])) continue;
        std::copy_n(xyz.begin(), std::min<size_t>(xyz.size(), 3u * (P.atomCount - 4u)),
                    &P.coords()[4][0]);
    }
    return sum;
}

void OptimiseSidechains(i16 layer) {
    if (layer < 0 || layer >= kMaxLayers || layer > nbLayer || !PDB[layer].groups) return;
    // the installed energy prepares the layer for every residue it scores: what the
    // preparation could not do is told once for the search
    const OneReportPerJob oneReport;
    AddTerminalGroupsForEnergy(layer);
    std::vector<Candidate> cands;
    if (!CollectCandidates(layer, kMaxExhaustiveResidues, true, cands) || cands.empty()) return;
    const f64 savedSS = gMaxSSbndDist2;
    gMaxSSbndDist2 = 6.76;
    SetCursorShape(kWatchCursor);
    ProgressGuard progress;
    {
        ScopedOptGrid grid(layer);
        Prune(layer, cands);
        f64 P = 1;
        for (const Candidate &c : cands) {
            u32 n = 0;
            for (u8 a : c.allowed)
                n += a;
            P *= n;
        }
        auto lowest = [](const Candidate &c) {
            for (u16 r = 0; r < c.count; ++r)
                if (c.allowed[r]) return r;
            return static_cast<u16>(0);
        };
        auto placeTrial = [&](Candidate &c) {
            Place(layer, c, c.trial);
            grid.Update(c.group);
        };
        for (Candidate &c : cands) {
            c.trial = c.best = lowest(c);
            placeTrial(c);
        }
        f32 bestE = EnergySum(layer, cands);
        // Every combination costs about the same (the placements that changed and one energy
        // sum), so the combinations tried out of P measure the work done; the window's text
        // counts them too, since with a large P (ten residues of long side chains, 10^9 and
        // more) the bar's first pixel may be hours away.
        LongJob clock(kCombinationsMessage);
        f64 counted = 1;
        for (;;) {
            std::size_t j = 0;
            for (; j < cands.size(); ++j) {
                Candidate &c = cands[j];
                u16 r = static_cast<u16>(c.trial + 1);
                while (r < c.count && !c.allowed[r])
                    ++r;
                if (r < c.count) {
                    c.trial = r;
                    break;
                }
                c.trial = lowest(c);
            }
            if (j == cands.size()) break;
            for (std::size_t i = 0; i <= j; ++i)
                placeTrial(cands[i]);
            const f32 E = EnergySum(layer, cands);
            if (E < bestE) {
                bestE = E;
                for (Candidate &c : cands)
                    c.best = c.trial;
            }
            ++counted;
            if (clock.Cancelled(P, counted)) break;
        }
        for (Candidate &c : cands) {
            c.trial = c.best;
            placeTrial(c);
        }
        EnergySum(layer, cands);
        for (const Candidate &c : cands)
            MarkIfRebuilt(layer, c.group, c.before);
    }
    progress.Close();
    SetCursorShape(kArrowCursor);
    gMutateInProgress = 0;
    gMaxSSbndDist2 = savedSS;
    PDB[layer].flags |= kLayerRecomputeH;
    gMustRedrawWindow |= kRedrawGraphic | kRedrawControlList | kRedrawAlignment;
}

i32 MetropolisOptimiseSidechains(i16 layer, std::vector<std::string> *written) {
    if (written) written->clear();
    if (layer < 0 || layer >= kMaxLayers || layer > nbLayer || !PDB[layer].groups) return 0;
    std::vector<Candidate> cands;
    if (!CollectCandidates(layer, kMaxAnnealedResidues, false, cands) || cands.empty()) return 0;
    if (gAnnealDialog() != 0) return 0;
    i32 runsMade = 0;
    const OneReportPerJob oneReport; // as in OptimiseSidechains
    AddTerminalGroupsForEnergy(layer);
    cands.clear();
    CollectCandidates(layer, kMaxAnnealedResidues, false, cands);
    const f64 savedSS = gMaxSSbndDist2;
    gMaxSSbndDist2 = 6.76;
    const u16 savedEnergyFlags = gLocalEnergyEvaluationFlags;
    SetCursorShape(kWatchCursor);
    ProgressGuard progress;
    {
        ScopedOptGrid grid(layer);
        Prune(layer, cands);
        if (!cands.empty()) {
            auto place = [&](Candidate &c, u16 r) {
                Place(layer, c, r);
                grid.Update(c.group);
            };
            ResetAnnealRandom();
            gLocalEnergyEvaluationFlags = 0x460;
            for (f64 w = 0; w < gAnneal.warmUp; w += 1)
                AnnealRandom();
            bool cancelled = false;
            for (u32 run = 0; run < gAnneal.runs && !cancelled; ++run) {
                char name[40];
                std::snprintf(name, sizeof name, "ANNEALlog%u.txt", run);
                const std::string logPath = SetFilePath(gTempParID, name);
                if (logPath.empty()) { // SetFilePath said why
                    NoteFailedWrite();
                    break;
                }
                std::FILE *log = std::fopen(logPath.c_str(), "w");
                if (!log) {
                    ReportFailedWrite(
                        FileNote("Cannot create the annealing log file", logPath, errno).c_str());
                    break;
                }
                ++runsMade;
                if (written) written->push_back(name);
                for (Candidate &c : cands) {
                    const u16 r = DrawAllowed(c);
                    c.trial = c.accepted = c.best = r;
                    place(c, r);
                }
                ContactObjective objective(layer);
                f64 C = objective.Value();
                f64 B = C + 1.0;
                f64 S = 1e16;
                for (int s = 0; s < 3 && !cancelled; ++s) {
                    const AnnealStage &st = gAnneal.stage[s];
                    f64 T = st.startTemperature;
                    const f64 dT =
                        st.steps ? (st.endTemperature - st.startTemperature) / st.steps : 0.0;
                    const f64 kT = 0.00025 * st.startTemperature;
                    LongJob clock(27);
                    for (u32 step = 0; step < st.steps; ++step) {
                        Candidate &c = cands[DrawIndex(static_cast<u16>(cands.size()))];
                        objective.Before(c.group);
                        c.trial = DrawAllowed(c);
                        place(c, c.trial);
                        objective.After(c.group);
                        const f64 O = objective.Value();
                        bool differs = false;
                        for (const Candidate &d : cands)
                            differs = differs || d.trial != d.best;
                        if (O < B || (O == B && differs)) {
                            const f32 e = EnergySum(layer, cands);
                            if (O < B || e < S) {
                                for (Candidate &d : cands)
                                    d.best = d.trial;
                                S = e;
                                B = O;
                            }
                        }
                        std::fprintf(log, "%8.3f\t%8.3f\t%13.3f\n", T, C, S);
                        const f64 d = O - C;
                        if (d < 0 || std::exp(-d / kT) > AnnealRandom()) {
                            c.accepted = c.trial;
                            C = O;
                        } else {
                            objective.Before(c.group);
                            place(c, c.accepted);
                            objective.After(c.group);
                            c.trial = c.accepted;
                        }
                        if (clock.Cancelled(static_cast<u16>(34 + s), st.steps, step)) {
                            cancelled = true;
                            break;
                        }
                        T += dT;
                    }
                }
                for (Candidate &c : cands)
                    place(c, c.best);
                std::fclose(log);
                if (!cancelled) {
                    std::snprintf(name, sizeof name, "ANNEAL%u.pdb", run);
                    const std::string path = SetFilePath(gTempParID, name);
                    std::remove(path.c_str());
                    if (pdb_Output(layer, path.c_str(), 1, 0, 0, 0) == 0 && written)
                        written->push_back(name);
                }
            }
            for (const Candidate &c : cands)
                MarkIfRebuilt(layer, c.group, c.before);
        }
    }
    progress.Close();
    SetCursorShape(kArrowCursor);
    gMutateInProgress = 0;
    gMaxSSbndDist2 = savedSS;
    // The user's choice of energy terms is theirs: it comes back as it was.
    gLocalEnergyEvaluationFlags = savedEnergyFlags;
    PDB[layer].flags |= kLayerRecomputeH;
    gMustRedrawWindow |= kRedrawGraphic | kRedrawControlList | kRedrawAlignment;
    return runsMade;
}

} // namespace ormex
