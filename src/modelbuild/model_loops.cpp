// Loop completion of a comparative model. Breaks (consecutive residues whose C and N lie
// more than 3 A apart) are closed with the systematic builder; gaps (residues without
// coordinates) first with the systematic builder, then what is left with the loop database.
// Each pass walks one chain at a time with freshly assigned secondary structure, and moves
// the loop's start away from helices and strands when an attempt fails.
#include "modelbuild/model_loops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "align/columns.h"
#include "align/secondary_structure.h"
#include "core/alerts.h"
#include "energy/polar_h.h"
#include "model/layers.h"
#include "model/records.h"
#include "modelling/loop_build.h"
#include "modelling/loop_db.h"
#include "modelling/loop_geometry.h"
#include "modelling/sidechain_completion.h"
#include "modelling/tools_state.h"
#include "platform/platform.h"

namespace ormex {

namespace {

constexpr u32 kSystematicCapacity = 500;
constexpr u16 kMaxSystematicSpan = 10;
constexpr u16 kMaxScanLoopSearchSize = 255;
// The longest loop of the close-contact repair's last resort: the longest the systematic
// builder builds, so that every span it tries is built both ways.
constexpr i64 kMaxWideSpan = kMaxBuiltSpan;

bool Defined(i16 layer, u32 g, u32 slot) {
    const GroupRecord *G = PDB[layer].groups[g];
    return slot < G->atomCount && !IsUndefinedCoord(G->coords()[slot]);
}

f64 Distance2(const f64 *a, const f64 *b) {
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
           (a[2] - b[2]) * (a[2] - b[2]);
}

bool Marked(i16 layer, u32 g) {
    return (PDB[layer].groups[g]->flags & kGroupSSMask) != 0;
}

// One chain of the passes: groups [f, l], first1 = f + 1 and end2 = l - 1.
struct Chain {
    i16 layer;
    u32 f, l;
    i64 first1, end2;
    bool Contains(i64 g) const { return g >= static_cast<i64>(f) && g <= static_cast<i64>(l); }
};

// Moves the start of a loop of window length w away from secondary structure: the window
// beginning at s + 1, or else at s - 1, when it holds fewer marked groups than the one at s.
i64 ChooseStart(const Chain &c, i64 s, i64 w) {
    auto count = [&](i64 t, bool counted) -> i64 {
        if (!counted || t < static_cast<i64>(c.f)) return 999;
        i64 n = 0;
        for (i64 g = t; g < t + w && g <= static_cast<i64>(c.l); ++g)
            n += Marked(c.layer, static_cast<u32>(g)) ? 1 : 0;
        return n;
    };
    const i64 at = count(s, s + w < c.end2);
    const i64 after = count(s + 1, s + 1 + w < c.end2);
    const i64 before = count(s - 1, s > c.first1);
    if (after < at) return s + 1;
    if (before < at) return s - 1;
    return s;
}

enum class AnchorCheck { kAttempt, kSkip };

// The anchors of (s, n) before an attempt: a start whose C is missing, or a loop reaching
// the chain's end, moves the start back and skips; a C-terminal anchor without N, or not
// bonded to the residue after it, skips.
AnchorCheck CheckAnchors(const Chain &c, i64 &s, i64 n) {
    if ((s > c.first1 && !Defined(c.layer, static_cast<u32>(s), 2)) || s + n >= c.end2) {
        if (s > static_cast<i64>(c.f)) --s;
        return AnchorCheck::kSkip;
    }
    // an N-terminal anchor without a backbone cannot carry a loop: the start moves back
    if (!Defined(c.layer, static_cast<u32>(s), 0) || !Defined(c.layer, static_cast<u32>(s), 1) ||
        !Defined(c.layer, static_cast<u32>(s), 2)) {
        if (s > static_cast<i64>(c.f)) --s;
        return AnchorCheck::kSkip;
    }
    const u32 anchor = static_cast<u32>(s + n);
    if (!LoopAnchorsDefined(c.layer, static_cast<u16>(s), static_cast<u16>(n)))
        return AnchorCheck::kSkip;
    if (s + n + 1 < c.end2) {
        const GroupRecord *A = PDB[c.layer].groups[anchor];
        const GroupRecord *B = PDB[c.layer].groups[anchor + 1];
        if (!Defined(c.layer, anchor, 2) || !Defined(c.layer, anchor + 1, 0) ||
            Distance2(A->coords()[2], B->coords()[0]) > 9.0)
            return AnchorCheck::kSkip;
    }
    return AnchorCheck::kAttempt;
}

// After an unsuccessful attempt: the start moves back towards the side without secondary
// structure; with the same on both sides, back every other time (toggle).
void MoveStart(const Chain &c, i64 &s, i64 n, bool &toggle) {
    if (s <= c.first1) return;
    if (!(s + n + 1 < c.end2)) return;
    const bool a = Marked(c.layer, static_cast<u32>(s - 1));
    const bool b = Marked(c.layer, static_cast<u32>(s + n + 1));
    if (a == b) {
        if (toggle) --s;
        toggle = !toggle;
    } else if (b) {
        --s;
    }
}

// Groups s + 1 .. s + n - 1 linked to their predecessors, and these to them (with n + 1, a
// closed loop: its C-terminal anchor too).
void LinkLoop(i16 layer, i64 s, i64 n) {
    for (i64 g = s + 1; g < s + n; ++g) {
        PDB[layer].groups[g]->flags |= kGroupBondedPrev;
        PDB[layer].groups[g - 1]->flags |= kGroupBondedNext;
    }
}

// Every atom of groups [from, to] of the chain loses its position.
void Undefine(const Chain &c, i64 from, i64 to) {
    for (i64 g = std::max<i64>(from, c.f); g <= to && g <= static_cast<i64>(c.l); ++g) {
        GroupRecord *G = PDB[c.layer].groups[g];
        for (u32 s = 0; s < G->atomCount; ++s)
            for (int k = 0; k < 3; ++k)
                G->coords()[s][k] = kUndefinedCoord;
    }
}

// One systematic attempt on (s, n): 0 closed, 1 solutions found but none acceptable, 2 none
// found. A failed attempt leaves the segment as it was.
int SystematicAttempt(i16 layer, i64 s, i64 n, std::vector<LoopAngleCandidate> &array,
                      const LoopCandidateTest &test, bool required,
                      const LoopCandidateCost &cost = {}) {
    const SavedGroups kept(layer, s, s + n);
    const u16 first = static_cast<u16>(s), span = static_cast<u16>(n);
    const u32 found = BuildLoop(layer, first, span, array.data(), kSystematicCapacity, 0, 0);
    if (found > 0 && PickBestCSPLoop(layer, first, span, array.data(), test, required, cost) == 0) {
        LinkLoop(layer, s, n + 1);
        return 0;
    }
    kept.Restore();
    return found > 0 ? 1 : 2;
}

void ShowMisalignment(const char *first) {
    ShowMessage(MisalignmentNote(first).c_str(), 0);
}

std::vector<Chain> Chains(i16 layer) {
    const std::vector<u32> limits = ModelChainLimits(layer);
    std::vector<Chain> chains;
    for (std::size_t k = 0; k + 1 < limits.size(); ++k) {
        if (limits[k + 1] <= limits[k]) continue;
        Chain c{layer, limits[k], limits[k + 1] - 1, 0, 0};
        c.first1 = static_cast<i64>(c.f) + 1;
        c.end2 = static_cast<i64>(c.l) - 1;
        chains.push_back(c);
    }
    return chains;
}

// Closes the breaks of every chain; the regions given up (made gaps for the gap passes) are
// added to givenUp with their coordinates as they were.
void CloseBreaks(i16 layer, std::vector<SavedGroups> &givenUp, const LoopCandidateTest &prefer) {
    std::vector<LoopAngleCandidate> array(kSystematicCapacity);
    const std::vector<Chain> chains = Chains(layer);
    for (const Chain &c : chains) {
        DetectSS(layer);
        for (i64 k = static_cast<i64>(c.f) + 2; k < c.end2;) {
            const u32 g = static_cast<u32>(k);
            const bool brk = Defined(layer, g, 0) && Defined(layer, g - 1, 2) &&
                             PDB[layer].groups[g]->chain == PDB[layer].groups[g - 1]->chain &&
                             Distance2(PDB[layer].groups[g - 1]->coords()[2],
                                       PDB[layer].groups[g]->coords()[0]) > 9.0;
            if (!brk) {
                ++k;
                continue;
            }
            if (k >= c.end2 - 2) {
                ShowMessage("As it is close to the C-term, GROMOS will fix it.", 0);
                ++k;
                continue;
            }
            i64 s = k == static_cast<i64>(c.f) + 2 ? k - 1 : ChooseStart(c, k - 2, 3);
            bool toggle = true, closed = false;
            for (i64 n = 3; n <= kMaxSystematicSpan && !closed; ++n) {
                if (CheckAnchors(c, s, n) == AnchorCheck::kSkip) continue;
                if (SystematicAttempt(layer, s, n, array, prefer, false) == 0)
                    closed = true;
                else
                    MoveStart(c, s, n, toggle);
            }
            if (closed) {
                ++k;
            } else {
                givenUp.emplace_back(layer, s, std::min<i64>(s + 9, c.l));
                Undefine(c, s, s + 9);
                k = s + 12;
            }
        }
    }
    DoAddPolarH(layer);
}

// The first group after the gap that starts at k whose N is defined; the chain's end2 when
// the gap runs to it.
i64 GapEnd(const Chain &c, i64 k) {
    i64 m = k + 1;
    while (m < c.end2 && !Defined(c.layer, static_cast<u32>(m), 0))
        ++m;
    return m;
}

// The systematic pass over the gaps of one chain. False when a region kept failing (the
// completion stops).
bool SystematicGaps(const Chain &c, std::vector<LoopAngleCandidate> &array,
                    const LoopCandidateTest &prefer) {
    const i16 layer = c.layer;
    DetectSS(layer);
    for (i64 k = 0; k < c.end2;) {
        if (Defined(layer, static_cast<u32>(k), 0)) {
            ++k;
            continue;
        }
        const i64 m = GapEnd(c, k);
        if (m >= c.end2) break;
        if (!c.Contains(k) || !c.Contains(m) || k <= c.first1) {
            k = m + 1;
            continue;
        }
        i64 s = k - 1;
        i64 n = std::max<i64>(m - s, 3);
        if (n > kMaxSystematicSpan) {
            k = m + 1; // left to the database
            continue;
        }
        s = ChooseStart(c, s, n);
        int failures = 0;
        bool toggle = true, closed = false;
        for (; n <= kMaxSystematicSpan && !closed; ++n) {
            if (CheckAnchors(c, s, n) == AnchorCheck::kSkip) continue;
            LinkLoop(layer, s, n);
            const int r = SystematicAttempt(layer, s, n, array, prefer, false);
            if (r == 0) {
                closed = true;
                break;
            }
            if (r == 1 && ++failures > 4) {
                ShowMisalignment(" *** Aborting: too many unfruitful attempts to rebuild a loop.");
                return false;
            }
            MoveStart(c, s, n, toggle);
        }
        if (closed) {
            k = m + 1;
        } else {
            Undefine(c, s, s + 9);
            k = s + 11;
        }
    }
    DoAddPolarH(layer);
    return true;
}

} // namespace

u32 FirstRetainedLoopCandidate(LoopCandidate *candidates, u32 count, i64 n) {
    bool any = false;
    f32 high = 0, low = 0;
    for (u32 i = 0; i < count; ++i) {
        LoopCandidate &c = candidates[i];
        c.retained = c.clashes < n / 2 ? 1 : 0;
        if (!c.retained) continue;
        if (!any || c.score > high) high = c.score;
        if (!any || c.score < low) low = c.score;
        any = true;
    }
    if (!any) return count;
    for (u32 i = 0; i < count; ++i) {
        LoopCandidate &c = candidates[i];
        if (c.retained && low != high && (c.score - high) * 100.0f / (low - high) < 65.0f)
            c.retained = 0;
    }
    for (u32 i = 0; i < count; ++i)
        if (candidates[i].retained) return i;
    return count;
}

namespace {

// Applies the first retained database candidate whose fragment closes onto the C-terminal
// anchor and, with the side chains of its residues placed, holds no heavy atom closer than
// 2 A to another group's (else the first that closes); their B-factors unknown, the layer's
// H-bond list discarded. False when none is retained or none closes: the gap stays open.
bool ApplyDatabaseLoop(i16 layer, u16 first, u16 span, LoopCandidate *candidates, u32 found) {
    u32 pick = FirstRetainedLoopCandidate(candidates, found, span);
    if (pick >= found) return false;
    const SavedGroups kept(layer, first, first + span);
    gRebuiltLoop.layer = layer;
    gRebuiltLoop.firstGroup = first;
    gRebuiltLoop.length = span;
    LayerRecord &L = PDB[layer];
    const auto place = [&](u32 k) {
        if (ShowLoopCandidate(candidates[k]) != 0 || !LoopJoinsAnchors(layer, first, span))
            return false;
        for (u32 g = first + 1u; g < static_cast<u32>(first) + span; ++g)
            CompleteSidechain(layer, static_cast<u16>(g), 0);
        return true;
    };
    // the first retained fragment that closes and puts no heavy atom closer than 2 A to
    // another; when every closing one does, the first closing one (the build's note then
    // names the contacts)
    u32 closing = found;
    for (; pick < found; ++pick) {
        if (!candidates[pick].retained) continue;
        const bool closes = place(pick);
        if (closes && LoopCloseContactCount(layer, first, span) == 0) break;
        if (closes && closing == found) closing = pick;
        kept.Restore();
    }
    if (pick >= found) {
        if (closing == found) return false;
        pick = closing;
        place(pick);
    }
    for (u32 g = first + 1u; g < static_cast<u32>(first) + span; ++g)
        for (u32 a = 0; L.atoms[g] && a < L.groups[g]->atomCount; ++a)
            L.atoms[g][a].bfactor = kBfactorUnknown;
    LinkLoop(layer, first, span + 1);
    DestroyHandHbonds(layer);
    return true;
}

// The database pass over the gaps of one chain. False when a region kept failing.
bool DatabaseGaps(const Chain &c, std::vector<LoopCandidate> &candidates) {
    const i16 layer = c.layer;
    DetectSS(layer);
    int unsuccessful = 0;
    for (i64 k = 0; k < c.end2;) {
        if (Defined(layer, static_cast<u32>(k), 2)) {
            ++k;
            continue;
        }
        const i64 m = GapEnd(c, k);
        if (m >= c.end2) break;
        if (!c.Contains(k) || !c.Contains(m) || k == 0) {
            k = m + 1;
            continue;
        }
        i64 n = std::max<i64>(m - (k - 1), 3);
        i64 s = ChooseStart(c, k - 1, n);
        bool toggle = true;
        for (;; ++n) {
            if (s < static_cast<i64>(c.f) || s + n > static_cast<i64>(c.l)) break;
            if (n > kMaxScanLoopSearchSize) {
                ShowMessage(" *** Aborting: Loop Size to rebuild exceeds kMaxScanLoopSearchSize",
                            0);
                return false;
            }
            if (unsuccessful > 3) {
                ShowMisalignment(
                    " *** Aborting: too many unfruitful attempts to find a compatible spare part");
                return false;
            }
            if (CheckAnchors(c, s, n) == AnchorCheck::kSkip) continue;
            LinkLoop(layer, s, n);
            const u16 first = static_cast<u16>(s), span = static_cast<u16>(n);
            const u32 found = ScanLoops(layer, first, span, candidates.data());
            if (found == 0) {
                MoveStart(c, s, n, toggle);
                continue;
            }
            ++unsuccessful;
            if (ApplyDatabaseLoop(layer, first, span, candidates.data(), found)) unsuccessful = 0;
            break;
        }
        k = m + 1;
    }
    DoAddPolarH(layer);
    return true;
}

} // namespace

std::vector<u32> ModelChainLimits(i16 layer) {
    DetectChainBoundaries(layer);
    const LayerRecord &L = PDB[layer];
    std::vector<u32> limits;
    for (u32 c = 0; L.chains && c < L.nbChains; ++c)
        if (L.chains[c].firstGroup < L.nbGroups) limits.push_back(L.chains[c].firstGroup);
    if (limits.empty() && L.nbGroups) limits.push_back(0);
    limits.push_back(L.nbGroups);
    return limits;
}

SavedGroups::SavedGroups(i16 l, i64 first, i64 last) : layer(l), from(static_cast<u32>(first)) {
    for (i64 g = first; g <= last; ++g) {
        const GroupRecord *G = PDB[l].groups[g];
        xyz.emplace_back(G->coords()[0], G->coords()[0] + 3u * G->atomCount);
        std::vector<u16> bs;
        for (u32 s = 0; PDB[l].atoms[g] && s < G->atomCount; ++s)
            bs.push_back(PDB[l].atoms[g][s].bfactor);
        b.push_back(std::move(bs));
        flags.push_back(G->flags);
    }
}

void SavedGroups::RestoreUndefined() const {
    for (u32 k = 0; k < xyz.size(); ++k) {
        const GroupRecord *G = PDB[layer].groups[from + k];
        bool none = true;
        for (u32 s = 0; s < G->atomCount && none; ++s)
            none = IsUndefinedCoord(G->coords()[s]);
        if (none) RestoreGroup(k);
    }
}

void SavedGroups::RestoreGroup(u32 k) const {
    GroupRecord *G = PDB[layer].groups[from + k];
    const u32 n = std::min<u32>(3u * G->atomCount, static_cast<u32>(xyz[k].size()));
    std::memcpy(G->coords()[0], xyz[k].data(), n * sizeof(f64));
    for (u32 s = 0; s < b[k].size() && s < G->atomCount; ++s)
        PDB[layer].atoms[from + k][s].bfactor = b[k][s];
}

void SavedGroups::Restore() const {
    for (u32 k = 0; k < xyz.size(); ++k)
        RestoreGroup(k);
}

void SavedGroups::RestoreWithFlags() const {
    Restore();
    for (u32 k = 0; k < flags.size(); ++k)
        PDB[layer].groups[from + k]->flags = flags[k];
}

namespace {

// The repair's loops of one chain: the chain as it stands, put back after each placement, and
// the cost of a loop, the summed squared displacement of the CA atoms it moves from there
// (those without a position cost nothing).
struct RepairPlacements {
    const Chain &c;
    SavedGroups was;
    LoopCandidateCost moved;
    std::vector<RepairLoop> loops;
    explicit RepairPlacements(const Chain &chain) : c(chain), was(chain.layer, chain.f, chain.l) {
        moved = [this](i16 l, u16 first, u16 span) {
            f64 sum = 0;
            for (u32 g = first + 1u; g < static_cast<u32>(first) + span; ++g) {
                const std::vector<f64> &xyz = was.xyz[g - c.f];
                if (xyz.size() >= 6 && !IsUndefinedCoord(&xyz[3]) && Defined(l, g, 1))
                    sum += Distance2(PDB[l].groups[g]->coords()[1], &xyz[3]);
            }
            return sum;
        };
    }
    // Whether (s, n) can carry a repair loop: its anchors in the chain, placed and bonded on,
    // amino acids that are no terminal pseudo-groups.
    bool Placeable(i64 s, i64 n) const {
        if (s < static_cast<i64>(c.f) || CheckAnchors(c, s, n) == AnchorCheck::kSkip) return false;
        const GroupRecord *A = PDB[c.layer].groups[s], *Z = PDB[c.layer].groups[s + n];
        return !((A->flags | Z->flags) & (kGroupHHT | kGroupOXT)) && IsAminoAcidKind(A->kind) &&
               IsAminoAcidKind(Z->kind);
    }
    // The loop in place kept, then the chain put back as it was.
    void Keep(i64 s, i64 n) {
        loops.push_back(RepairLoop{SavedGroups(c.layer, c.f, c.l),
                                   moved(c.layer, static_cast<u16>(s), static_cast<u16>(n))});
        was.RestoreWithFlags();
    }
    // The systematic loop of (s, n): of the candidates that pass, the least moving.
    void Systematic(i64 s, i64 n, std::vector<LoopAngleCandidate> &array,
                    const LoopCandidateTest &accept) {
        if (SystematicAttempt(c.layer, s, n, array, accept, true, moved) == 0) Keep(s, n);
    }
    // The database loop of (s, n): of the fragments with fewer CA/CB clashes than n / 2 that
    // close onto the C-terminal anchor as peptides and pass, the least moving (the earlier of
    // equal ones, in the database's order). The fragments are scored and placed on their
    // backbones alone (the pair energy, which the choice does not use, and the side chains
    // of every hit left out); one whose backbone passes `clear` gets its side chains
    // (CompleteSidechain) and then faces `accept`. The N-terminal anchor keeps its side
    // chain; the loop's residues get the unknown B-factor.
    void Database(i64 s, i64 n, std::vector<LoopCandidate> &candidates,
                  const LoopCandidateTest &accept, const LoopCandidateTest &clear) {
        const i16 layer = c.layer;
        const u16 first = static_cast<u16>(s), span = static_cast<u16>(n);
        const LoopScoringFunctions installed = LoopScoring();
        LoopScoringFunctions backbone = installed;
        backbone.pairEnergy = nullptr;
        backbone.assignSecondary = nullptr;
        backbone.fixSidechains = nullptr;
        InstallLoopScoring(backbone);
        const u32 found = ScanLoops(layer, first, span, candidates.data(), true);
        const auto place = [&](u32 k) {
            gRebuiltLoop.layer = layer;
            gRebuiltLoop.firstGroup = first;
            gRebuiltLoop.length = span;
            if (ShowLoopCandidate(candidates[k]) != 0 || !LoopJoinsAnchors(layer, first, span) ||
                !clear(layer, first, span))
                return false;
            for (u32 g = first + 1u; g < static_cast<u32>(first) + span; ++g)
                CompleteSidechain(layer, static_cast<u16>(g), 0);
            return true;
        };
        u32 best = found;
        f64 bestCost = 0;
        for (u32 k = 0; k < found; ++k) {
            if (candidates[k].clashes >= span / 2) continue;
            if (place(k) && accept(layer, first, span)) {
                const f64 cost = moved(layer, first, span);
                if (best == found || cost < bestCost) best = k, bestCost = cost;
            }
            was.RestoreWithFlags();
        }
        if (best < found) {
            place(best);
            LayerRecord &L = PDB[layer];
            for (u32 g = first + 1u; g < static_cast<u32>(first) + span; ++g)
                for (u32 a = 0; L.atoms[g] && a < L.groups[g]->atomCount; ++a)
                    L.atoms[g][a].bfactor = kBfactorUnknown;
            LinkLoop(layer, s, n + 1);
            Keep(s, n);
        }
        // the scan left its CA/CB contacts as the layer's H-bond list
        if (found > 0) DestroyHandHbonds(layer);
        InstallLoopScoring(installed);
    }
    // The loops found, least moving first (of equal ones, the one found first); the chain as
    // it was.
    std::vector<RepairLoop> Sorted() {
        was.RestoreWithFlags();
        std::stable_sort(loops.begin(), loops.end(), [](const RepairLoop &x, const RepairLoop &y) {
            return x.moved < y.moved;
        });
        return std::move(loops);
    }
};

// The starts s of the loops of span n that cover a .. b (s < a and s + n > b) with both
// anchors within [lo, hi], the most nearly centred first.
std::vector<i64> CoveringStarts(i64 a, i64 b, i64 n, i64 lo, i64 hi) {
    const i64 from = std::max<i64>(b + 1 - n, lo), to = std::min<i64>(a - 1, hi - n);
    std::vector<i64> starts;
    for (i64 s = from; s <= to; ++s)
        starts.push_back(s);
    const f64 centre = (b + 1 - n + a - 1) / 2.0;
    std::stable_sort(starts.begin(), starts.end(), [&](i64 x, i64 y) {
        return std::fabs(static_cast<f64>(x) - centre) < std::fabs(static_cast<f64>(y) - centre);
    });
    return starts;
}

const Chain *ChainOf(const std::vector<Chain> &chains, i64 a, i64 b) {
    for (const Chain &c : chains)
        if (c.Contains(a) && c.Contains(b)) return &c;
    return nullptr;
}

// The residues a wide repair loop may rebuild around a .. b of one chain: from a back over
// the residues in no strand or helix (the model's secondary structure assigned afresh, the
// flags then put back as they were) and over the strand or helix before them to its first
// residue, and from b on the same way to the last residue of the strand or helix after them
// (the anchors a residue outside, never one of the chain's last two groups).
struct WideRegion {
    u16 first, last;
};
WideRegion WideLoopRegion(const Chain &c, u16 a, u16 b) {
    const i16 layer = c.layer;
    const LayerRecord &L = PDB[layer];
    // the secondary structure of the model as it stands; every group's flags are put back
    std::vector<u32> kept, flags;
    for (u32 g = 0; g < L.nbGroups; ++g)
        kept.push_back(L.groups[g]->flags);
    DetectSS(layer);
    for (u32 g = 0; g < L.nbGroups; ++g) {
        flags.push_back(L.groups[g]->flags);
        L.groups[g]->flags = kept[g];
    }
    const auto marked = [&](i64 g) { return (flags[static_cast<u32>(g)] & kGroupSSMask) != 0; };
    // each way: over the residues in no strand or helix, then over the strand or helix there
    // to its far end (the anchors stay in the chain, before its last two groups)
    const i64 lowest = static_cast<i64>(c.f) + 1, highest = c.end2 - 2;
    i64 lo = a, hi = b;
    while (lo > lowest && !marked(lo - 1))
        --lo;
    while (lo > lowest && marked(lo - 1))
        --lo;
    while (hi < highest && !marked(hi + 1))
        ++hi;
    while (hi < highest && marked(hi + 1))
        ++hi;
    return WideRegion{static_cast<u16>(std::min<i64>(lo, a)),
                      static_cast<u16>(std::max<i64>(hi, b))};
}

// The repair's loops of the chain that holds a .. b, placed by place(chain, placements,
// array) with the N-terminal anchors' phi kept (the residues a loop closes onto stay in
// place); none when a .. b is not in one chain.
template <typename Place>
std::vector<RepairLoop> RepairLoopsOfChain(i16 layer, u16 a, u16 b, Place &&place) {
    if (!LayerHasGroups(layer) || b < a) return {};
    const std::vector<Chain> chains = Chains(layer);
    const Chain *c = ChainOf(chains, a, b);
    if (!c) return {};
    const bool phiKept = LoopAnchorPhiKept();
    SetLoopAnchorPhiKept(true);
    std::vector<LoopAngleCandidate> array(kSystematicCapacity);
    RepairPlacements placements(*c);
    place(*c, placements, array);
    SetLoopAnchorPhiKept(phiKept);
    return placements.Sorted();
}

} // namespace

std::vector<RepairLoop> LoopsAround(i16 layer, u16 a, u16 b, const LoopCandidateTest &accept) {
    return RepairLoopsOfChain(
        layer, a, b,
        [&](const Chain &c, RepairPlacements &placements, std::vector<LoopAngleCandidate> &array) {
            const i64 shortest = std::max<i64>(static_cast<i64>(b) - a + 2, 3);
            for (i64 n = shortest; n <= shortest + 4 && n <= kMaxSystematicSpan; ++n)
                for (const i64 s : CoveringStarts(a, b, n, c.f, c.l))
                    if (placements.Placeable(s, n)) placements.Systematic(s, n, array, accept);
        });
}

std::vector<RepairLoop> WideLoopsAround(i16 layer, u16 a, u16 b, const LoopCandidateTest &accept,
                                        const LoopCandidateTest &clear) {
    return RepairLoopsOfChain(
        layer, a, b,
        [&](const Chain &c, RepairPlacements &placements, std::vector<LoopAngleCandidate> &array) {
            const WideRegion region = WideLoopRegion(c, a, b);
            std::vector<LoopCandidate> candidates(kMaxLoopCandidates);
            const i64 lo = static_cast<i64>(region.first) - 1,
                      hi = static_cast<i64>(region.last) + 1;
            const i64 shortest = std::max<i64>(static_cast<i64>(b) - a + 2, kMaxSystematicSpan + 1);
            for (i64 n = shortest; n <= std::min<i64>(hi - lo, kMaxWideSpan); ++n) {
                const std::size_t before = placements.loops.size();
                for (const i64 s : CoveringStarts(a, b, n, lo, hi)) {
                    if (QuitSignalPending()) {
                        NoteStoppedByQuitSignal();
                        break;
                    }
                    if (!placements.Placeable(s, n)) continue;
                    placements.Systematic(s, n, array, accept);
                    placements.Database(s, n, candidates, accept, clear);
                }
                // the shortest span that gives a loop: a longer one would move more of the
                // residues the template had in place
                if (placements.loops.size() > before) break;
            }
        });
}

std::string MisalignmentNote(const char *first) {
    return std::string(first) +
           "\n ***           This is likely to indicate a misalignment in this region"
           "\n ***           Use Ormex to adjust your alignment in this"
           "\n ***           region and resubmit an optimise mode modelling request.";
}

void CompleteModelLoops(i16 layer, u8 breaks, u8 gaps, const LoopCandidateTest &prefer) {
    if (!LayerHasGroups(layer) || (!breaks && !gaps)) return;
    SetLoopAnchorPhiKept(true);
    std::vector<SavedGroups> givenUp;
    if (breaks) CloseBreaks(layer, givenUp, prefer);
    if (gaps) {
        std::vector<LoopAngleCandidate> array(kSystematicCapacity);
        std::vector<LoopCandidate> candidates(kMaxLoopCandidates);
        // the chains are taken anew: a pass may have left groups without coordinates, never
        // added or removed any
        for (const Chain &c : Chains(layer)) {
            if (!SystematicGaps(c, array, prefer) || !DatabaseGaps(c, candidates)) break;
        }
    }
    // A break the loops could not close keeps the residues it had where no loop was built
    // in their place (it stays a break, listed by the builder's note).
    for (const SavedGroups &seg : givenUp)
        seg.RestoreUndefined();
    SetLoopAnchorPhiKept(false);
}

} // namespace ormex
