// Secondary-structure assignment from the backbone geometry (DetectSS) and by hand
// (DoAssignType).
#include "align/secondary_structure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/records.h"
#include "model/torsion.h"

namespace ormex {

namespace {

constexpr int kN = 0, kCA = 1, kC = 2, kO = 3;
// The hydrogen-bond window of the O...N distance, squared: 0.5 A < d <= 3.35 A.
constexpr f64 kHBondMin2 = 0.25;
constexpr f64 kHBondMax2 = 11.2225;
constexpr f64 kHBondMax = 3.35;
constexpr f64 kFar = std::numeric_limits<f64>::infinity();

bool NamedOXT(const GroupRecord *g) {
    return std::strncmp(g->name, "OXT", 3) == 0;
}

// Terminal pseudo-groups (OXT, HHT) hold one terminal atom in slot 0: they have no backbone.
bool IsPseudoGroup(const GroupRecord *g) {
    return (g->flags & (kGroupOXT | kGroupHHT)) != 0 || NamedOXT(g);
}

// The layer's groups as the passes see them: what the passes read of each group (its flag
// word, kind, name, slot count and backbone slots) is copied once into a compact table,
// which the passes read and mark many times in no cache-friendly order; the secondary
// structure bits go back into the groups at the end. Every slot read goes through Slot,
// which answers null for a slot the group does not have, for a pseudo-group and for an
// undefined coordinate, so that a missing atom simply fails every distance test.
struct GroupInfo {
    u32 flags = 0;
    u16 slots = 0;
    bool exists = false;
    bool aminoAcid = false;
    bool namedOXT = false;
    u8 defined = 0; // bit s: backbone slot s exists and is defined
    f64 p[4][3] = {};
};

struct Chain {
    i32 n;
    std::vector<GroupInfo> info;

    Chain(GroupRecord *const *groups, i32 count) : n(count), info(static_cast<std::size_t>(count)) {
        for (i32 i = 0; i < n; ++i) {
            GroupInfo &b = info[static_cast<std::size_t>(i)];
            const GroupRecord *grp = groups[i];
            if (!grp) continue;
            b.exists = true;
            b.flags = grp->flags;
            b.slots = grp->atomCount;
            b.aminoAcid = IsAminoAcidKind(grp->kind);
            b.namedOXT = NamedOXT(grp);
            if (IsPseudoGroup(grp)) continue;
            for (int s = 0; s < 4 && s < grp->atomCount; ++s) {
                const f64 *q = grp->coords()[s];
                if (!std::isfinite(q[0]) || !std::isfinite(q[1]) || !std::isfinite(q[2]) ||
                    IsUndefinedCoord(q))
                    continue;
                std::copy(q, q + 3, b.p[s]);
                b.defined |= static_cast<u8>(1u << s);
            }
        }
    }
    // The secondary-structure bits back into the groups; nothing else is written.
    void Store(GroupRecord *const *groups) const {
        for (i32 i = 0; i < n; ++i)
            if (GroupRecord *g = groups[i])
                g->flags = (g->flags & ~static_cast<u32>(kGroupSSMask)) |
                           (info[static_cast<std::size_t>(i)].flags & kGroupSSMask);
    }

    const GroupInfo *Group(i32 i) const {
        return (i >= 0 && i < n && info[static_cast<std::size_t>(i)].exists)
                   ? &info[static_cast<std::size_t>(i)]
                   : nullptr;
    }
    const f64 *Slot(i32 i, int s) const {
        const GroupInfo *b = Group(i);
        return (b && (b->defined & (1u << s))) ? b->p[s] : nullptr;
    }
    bool Is(i32 i, u32 bit) const {
        const GroupInfo *g = Group(i);
        return g && (g->flags & bit);
    }
    void Set(i32 i, u32 bit) {
        if (Group(i)) info[static_cast<std::size_t>(i)].flags |= bit;
    }
    void Clear(i32 i, u32 bit) {
        if (Group(i)) info[static_cast<std::size_t>(i)].flags &= ~bit;
    }
    f64 Dist2(i32 i, int si, i32 j, int sj) const {
        const f64 *a = Slot(i, si);
        const f64 *b = Slot(j, sj);
        if (!a || !b) return kFar;
        const f64 dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
        return dx * dx + dy * dy + dz * dz;
    }
    // O of i and N of j (or the slots given) inside the hydrogen-bond window.
    bool Contact(i32 i, int si, i32 j, int sj) const {
        const f64 d2 = Dist2(i, si, j, sj);
        return d2 > kHBondMin2 && d2 <= kHBondMax2;
    }
    f64 Torsion(i32 a, int sa, i32 b, int sb, i32 c, int sc, i32 d, int sd) const {
        const f64 *p = Slot(a, sa);
        const f64 *q = Slot(b, sb);
        const f64 *r = Slot(c, sc);
        const f64 *s = Slot(d, sd);
        if (!p || !q || !r || !s) return kUndefinedTorsion;
        return torchk(p[0], p[1], p[2], q[0], q[1], q[2], r[0], r[1], r[2], s[0], s[1], s[2]);
    }
    f64 Phi(i32 i) const {
        if (!Is(i, kGroupBondedPrev)) return kUndefinedTorsion;
        return Torsion(i - 1, kC, i, kN, i, kCA, i, kC);
    }
    f64 Psi(i32 i) const {
        if (!Is(i, kGroupBondedNext)) return kUndefinedTorsion;
        return Torsion(i, kN, i, kCA, i, kC, i + 1, kN);
    }
    // One past the last group of the run of groups carrying `bit` that starts at i.
    i32 RunEnd(i32 i, u32 bit) const {
        while (i < n && Is(i, bit))
            ++i;
        return i;
    }
};

// Pass 1: helix candidates from phi and psi (bounds strict).
void MarkHelixCandidates(Chain &c) {
    for (i32 i = 0; i < c.n; ++i) {
        if (!c.Group(i)) continue;
        c.Clear(i, kGroupSSMask);
        if (c.info[static_cast<std::size_t>(i)].namedOXT) continue;
        if (HelixCandidateTorsions(c.Phi(i), c.Psi(i))) c.Set(i, kGroupHelix);
    }
}

// Calls fn(first, end) for each run of helix groups in order (end is one past the run);
// fn answers where the scan goes on.
template <typename Fn> void ForEachHelixRun(Chain &c, Fn fn) {
    for (i32 i = 0; i < c.n;) {
        if (!c.Is(i, kGroupHelix)) {
            ++i;
            continue;
        }
        i = fn(i, c.RunEnd(i, kGroupHelix));
    }
}

// Pass 2: runs of one to three candidates are no helix.
void DropShortRuns(Chain &c) {
    ForEachHelixRun(c, [&](i32 f, i32 e) {
        if (e - f < 4)
            for (i32 k = f; k < e; ++k)
                c.Clear(k, kGroupHelix);
        return e;
    });
}

// Pass 3: each run grows by one group at either end when that group's i -> i+4 contact
// is there and is not beaten by the i -> i+5 one.
void ExtendRuns(Chain &c) {
    const f64 limit2 = kHBondMax * kHBondMax;
    ForEachHelixRun(c, [&](i32 f, i32 e) {
        const i32 before = f - 1;
        if (before >= 0 && before < c.n - 4) {
            const f64 d = c.Dist2(before, kO, f + 3, kN);
            if (d <= limit2 && (!(before < c.n - 5) || d <= c.Dist2(before, kO, f + 4, kN)))
                c.Set(before, kGroupHelix);
        }
        // The run may reach the last group: then there is no group after it.
        if (e < c.n && e >= 4) {
            const f64 d = c.Dist2(e, kN, e - 4, kO);
            if (d <= limit2 && (!(e > 4) || d <= c.Dist2(e, kN, e - 5, kO))) c.Set(e, kGroupHelix);
        }
        return e + 1;
    });
}

bool LadderCandidate(const Chain &c, i32 i) {
    const GroupInfo *g = c.Group(i);
    return g && g->aminoAcid && !g->namedOXT && !(g->flags & kGroupHelix);
}

void MarkStrand(Chain &c, std::initializer_list<i32> groups) {
    for (i32 g : groups)
        c.Set(g, kGroupStrand);
}

// The parallel and antiparallel ladders of one starting pair: O(i)...N(j) in the window.
void FollowLadders(Chain &c, i32 i, i32 j) {
    const i32 n = c.n;
    if (std::abs(i - j) >= 6) {
        for (i32 k = 1; i + 2 * k - 2 < n - 2 && j + 2 * k - 2 < n - 2 &&
                        c.Contact(i + 2 * k, kO, j + 2 * k, kN);
             ++k)
            MarkStrand(c, {i, j, i + 2 * k - 1, i + 2 * k, j + 2 * k - 1, j + 2 * k});
    }
    for (i32 a = i, b = j;; a += 2, b -= 2) {
        if (std::abs(a - b) < 6 || b < 2 || a >= n - 2) break;
        const i32 p = a + 2, q = b - 2;
        const GroupInfo *gp = c.Group(p);
        const GroupInfo *gq = c.Group(q);
        if (!gp || !gq || gp->slots < 3 || gq->slots < 3) break;
        if (!(c.Contact(p, kO, q, kN) || c.Contact(p, kN, q, kO))) break;
        MarkStrand(c, {i, j, p, q, a + 1, b - 1});
        if (b > 2 && a < n - 3 && std::abs((a + 3) - (b - 3)) > 2 &&
            (c.Contact(a + 3, kN, b - 3, kO) || c.Contact(a + 3, kO, b - 3, kN)))
            MarkStrand(c, {a + 3, b - 3});
    }
}

// Cells twice the window (6.7 A) wide: every N within the window of an O lies, along each
// axis, in the O's cell or in the neighbour on the side of the O's half of its cell, so 8
// cells are looked at. Cell numbers saturate far out; there the neighbours on both sides
// are looked at. The exact distance decides.
constexpr f64 kCell = 2 * kHBondMax;
constexpr i64 kCellLimit = (1 << 20) - 2;

i64 CellOf(f64 v) {
    const f64 c = std::floor(v / kCell);
    return c < -kCellLimit ? -kCellLimit : c > kCellLimit ? kCellLimit : static_cast<i64>(c);
}

// The cells along one axis that can hold a point within the window of v: at most three.
int NearCells(f64 v, i64 out[3]) {
    const i64 c = CellOf(v);
    if (c == kCellLimit || c == -kCellLimit) {
        int k = 0;
        for (i64 d = -1; d <= 1; ++d)
            if (std::abs(c + d) <= kCellLimit) out[k++] = c + d;
        return k;
    }
    out[0] = c;
    out[1] = (v / kCell - static_cast<f64>(c) < 0.5) ? c - 1 : c + 1;
    return 2;
}

u64 CellKey(i64 x, i64 y, i64 z) {
    const u64 m = (1u << 21) - 1;
    return (static_cast<u64>(x + kCellLimit + 2) & m) << 42 |
           (static_cast<u64>(y + kCellLimit + 2) & m) << 21 |
           (static_cast<u64>(z + kCellLimit + 2) & m);
}

// Pass 4: strand ladders from every starting pair. The pairs are found through a grid of
// the N atoms, so the pass stays linear in the number of residues; the marks only add
// bits and never change which pairs qualify, so the order of the pairs does not matter.
void MarkLadders(Chain &c) {
    std::vector<std::pair<u64, i32>> cells;
    cells.reserve(static_cast<std::size_t>(c.n));
    for (i32 j = 0; j < c.n; ++j) {
        if (!LadderCandidate(c, j)) continue;
        const f64 *p = c.Slot(j, kN);
        if (p) cells.emplace_back(CellKey(CellOf(p[0]), CellOf(p[1]), CellOf(p[2])), j);
    }
    std::sort(cells.begin(), cells.end());
    // Where each occupied cell's entries start and end in the sorted list.
    std::unordered_map<u64, std::pair<u32, u32>> ranges;
    ranges.reserve(cells.size());
    for (u32 k = 0; k < cells.size(); ++k) {
        auto [it, added] = ranges.try_emplace(cells[k].first, k, k + 1);
        if (!added) it->second.second = k + 1;
    }
    for (i32 i = 0; i < c.n; ++i) {
        if (!LadderCandidate(c, i)) continue;
        const f64 *o = c.Slot(i, kO);
        if (!o) continue;
        i64 xs[3], ys[3], zs[3];
        const int nx = NearCells(o[0], xs), ny = NearCells(o[1], ys), nz = NearCells(o[2], zs);
        for (int a = 0; a < nx; ++a)
            for (int b = 0; b < ny; ++b)
                for (int d = 0; d < nz; ++d) {
                    const auto r = ranges.find(CellKey(xs[a], ys[b], zs[d]));
                    if (r == ranges.end()) continue;
                    for (u32 k = r->second.first; k < r->second.second; ++k) {
                        const i32 j = cells[k].second;
                        if (std::abs(i - j) >= 4 && c.Contact(i, kO, j, kN)) FollowLadders(c, i, j);
                    }
                }
    }
}

// Pass 5: inside five helix groups in a row the middle one keeps its bit only with helical
// phi and psi (bounds inclusive); groups are visited in order.
void CheckHelixInterior(Chain &c) {
    for (i32 g = 2; g <= c.n - 3; ++g) {
        bool five = true;
        for (i32 k = g - 2; k <= g + 2 && five; ++k)
            five = c.Is(k, kGroupHelix);
        if (!five) continue;
        if (!HelixInteriorTorsions(c.Phi(g), c.Psi(g))) c.Clear(g, kGroupHelix);
    }
}

// Pass 6: the first and last group of every helix run lose the bit.
void TrimHelixEnds(Chain &c) {
    ForEachHelixRun(c, [&](i32 f, i32 e) {
        c.Clear(f, kGroupHelix);
        c.Clear(e - 1, kGroupHelix);
        return e;
    });
}

// Pass 7: strand wins over helix.
void SettleConflicts(Chain &c) {
    for (i32 i = 0; i < c.n; ++i)
        if (c.Is(i, kGroupHelix) && c.Is(i, kGroupStrand)) c.Clear(i, kGroupHelix);
}

bool ValidLayer(i16 layer) {
    return layer >= 0 && layer < kMaxLayers && PDB[layer].groups;
}

} // namespace

bool HelixCandidateTorsions(f64 phi, f64 psi) {
    return phi > -110 && phi < -20 && psi > -80 && psi < 15;
}

bool HelixInteriorTorsions(f64 phi, f64 psi) {
    return phi >= -120 && phi <= 0 && psi >= -100 && psi <= -10;
}

void DetectSS(i16 layer) {
    if (!ValidLayer(layer)) return;
    const LayerRecord &L = PDB[layer];
    Chain c(L.groups, static_cast<i32>(L.nbGroups));
    MarkHelixCandidates(c);
    DropShortRuns(c);
    ExtendRuns(c);
    MarkLadders(c);
    CheckHelixInterior(c);
    TrimHelixEnds(c);
    SettleConflicts(c);
    c.Store(L.groups);
}

void DoAssignType(i16 layer, u16 kind) {
    if (!ValidLayer(layer)) return;
    const LayerRecord &L = PDB[layer];
    for (u32 i = 0; i < L.nbGroups; ++i) {
        GroupRecord *g = L.groups[i];
        if (!g || !(g->flags & kGroupSelected) || !IsAminoAcidKind(g->kind)) continue;
        g->flags &= ~static_cast<u32>(kGroupSSMask);
        if (kind == 0)
            g->flags |= kGroupHelix;
        else if (kind == 1)
            g->flags |= kGroupStrand;
    }
}

} // namespace ormex
