// The non-bonded pair pass.
#include "energy/nonbonded.h"

#include <algorithm>
#include <cmath>

#include "energy/assembly.h"
#include "energy/energy_params.h"
#include "energy/energy_terms.h"
#include "energy/topology.h"

namespace ormex {

namespace {

// The kernel's loop with or without Coulomb: no branch inside, each value computed as
// PairTerm does (s = 10 / r, or 1e10 for atoms closer than 1e-9 A).
template <bool kCoulomb>
void PairLoop(const f64 a[3], const f64 *__restrict bx, const f64 *__restrict by,
              const f64 *__restrict bz, const f64 *__restrict c6, const f64 *__restrict c12,
              const f64 *__restrict qq, std::size_t n, f64 *__restrict dx, f64 *__restrict dy,
              f64 *__restrict dz, f64 *__restrict lj, f64 *__restrict cl, f64 *__restrict f) {
    const f64 ax = a[0], ay = a[1], az = a[2];
    for (std::size_t k = 0; k < n; ++k) {
        const f64 x = ax - bx[k], y = ay - by[k], z = az - bz[k];
        const f64 r = std::sqrt(x * x + y * y + z * z);
        const bool apart = r > 1e-9;
        const f64 q = 10.0 / (apart ? r : 1.0); // no division by zero: no branch
        const f64 s = apart ? q : 1e10;
        const f64 s2 = s * s, s6 = s2 * s2 * s2;
        dx[k] = x, dy[k] = y, dz[k] = z;
        lj[k] = (c12[k] * s6 - c6[k]) * s6;
        const f64 fLJ = 0.6 * (2 * c12[k] * s6 - c6[k]) * s6 * s2;
        if constexpr (kCoulomb) {
            const f64 c = kCoulombFactor * qq[k] * s;
            cl[k] = c;
            f[k] = fLJ + 0.1 * c * s2;
        } else {
            cl[k] = 0;
            f[k] = fLJ;
        }
    }
}

} // namespace

void NonBondedPairKernel(const f64 a[3], const f64 *bx, const f64 *by, const f64 *bz, const f64 *c6,
                         const f64 *c12, const f64 *qq, std::size_t n, bool coulomb, f64 *dx,
                         f64 *dy, f64 *dz, f64 *lj, f64 *cl, f64 *f) {
    if (coulomb)
        PairLoop<true>(a, bx, by, bz, c6, c12, qq, n, dx, dy, dz, lj, cl, f);
    else
        PairLoop<false>(a, bx, by, bz, c6, c12, qq, n, dx, dy, dz, lj, cl, f);
}

void NonBondedPass::PairBlock::Room(std::size_t want) {
    if (want <= atom.size()) return;
    const std::size_t size = std::max(want, 2 * atom.size());
    atom.resize(size);
    group.resize(size);
    for (std::vector<f64> *v : {&bx, &by, &bz, &c6, &c12, &qq, &dx, &dy, &dz, &lj, &cl, &f})
        v->resize(size);
}

namespace {
// How far beyond the cut-off a kept pass lists the groups near a centre (twice this, A),
// and how far an atom may move before the lists are made again: the atoms of a
// minimisation step move by hundredths of an angstrom.
constexpr f64 kKeptListSkin = 0.5;
} // namespace

NonBondedPass::NonBondedPass(i16 layer, bool kept) : layer_(layer) {
    const LayerRecord &L = PDB[layer];
    n_ = nbNonBondedParams;
    params_ = NonBondedParams;
    selection_ = NonBondedSelectionParams;
    skin_ = kept ? kKeptListSkin : 0.0;
    seen_.reserve(L.nbGroups);
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        seen_.push_back({G, L.atoms[g], G->atomCount, AtomsOf(*G), G->topology});
    }
    c6_.assign(static_cast<std::size_t>(n_) * n_, 0.0);
    c12_.assign(static_cast<std::size_t>(n_) * n_, 0.0);
    cs6_.resize(n_);
    cs12_.resize(n_);
    for (u32 i = 0; i < n_; ++i) {
        const NonBondedParam &p = NonBondedParams[i];
        cs6_[i] = p.sqrtCS6;
        cs12_[i] = p.sqrtCS12;
        for (u32 j = 0; j < n_; ++j) {
            const NonBondedParam &q = NonBondedParams[j];
            const i16 ki = NonBondedSelectionParams[i * n_ + j];
            const i16 kj = NonBondedSelectionParams[j * n_ + i];
            const f64 si = p.sqrtC12[(ki >= 1 && ki <= 3) ? ki - 1 : 0];
            const f64 sj = q.sqrtC12[(kj >= 1 && kj <= 3) ? kj - 1 : 0];
            c6_[i * n_ + j] = p.sqrtC6 * q.sqrtC6;
            c12_[i * n_ + j] = si * sj;
        }
    }
    start_.assign(static_cast<std::size_t>(L.nbGroups) + 1, 0);
    hasTopology_.assign(L.nbGroups, 0);
    marks_.assign(L.nbGroups, 0);
    for (u32 g = 0; g < L.nbGroups; ++g) {
        start_[g] = static_cast<u32>(atoms_.size());
        GroupRecord *G = L.groups[g];
        if (G->topology == kNoTopology) continue;
        hasTopology_[g] = 1;
        f64(*x)[3] = G->coords();
        AtomRecord *A = L.atoms[g];
        const u32 n = AtomsOf(*G);
        for (u32 s = 0; s < n; ++s) {
            NbAtom a;
            a.x = x[s];
            a.f = A[s].force;
            a.excl = A[s].exclusions;
            a.q = A[s].charge;
            a.group = static_cast<u16>(g);
            a.slot = static_cast<u16>(s);
            a.row = (A[s].atomType >= 1 && A[s].atomType <= n_) ? A[s].atomType - 1 : -1;
            a.skip = a.row < 0 || IsUndefinedCoord(x[s]);
            if (a.row < 0) ++badTypes_;
            atoms_.push_back(a);
        }
    }
    start_[L.nbGroups] = static_cast<u32>(atoms_.size());
    for (const NbAtom &a : atoms_)
        if (a.row < 0) {
            firstBad_ = &a;
            break;
        }
}

bool NonBondedPass::StillFor(i16 layer) const {
    if (layer != layer_ || layer < 0 || layer > nbLayer || n_ != nbNonBondedParams ||
        params_ != NonBondedParams || selection_ != NonBondedSelectionParams)
        return false;
    const LayerRecord &L = PDB[layer];
    if (L.nbGroups != seen_.size()) return false;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        const Seen &s = seen_[g];
        if (G != s.group || L.atoms[g] != s.atoms || G->atomCount != s.slots ||
            AtomsOf(*G) != s.count || G->topology != s.topology)
            return false;
    }
    return true;
}

void NonBondedPass::Refresh() {
    for (NbAtom &a : atoms_)
        a.skip = a.row < 0 || IsUndefinedCoord(a.x);
    if (listCut_ < 0) return; // no lists made yet
    // The lists hold every group that can have come within the cut-off while no atom has
    // moved further than the skin since they were made (kept a little short of it against
    // rounding); an atom that lost or gained its coordinates makes them again too.
    const f64 limit2 = 0.99 * skin_ * 0.99 * skin_;
    f64 most2 = 0;
    bool stale = false;
    for (std::size_t k = 0; k < heavy_.size() && !stale; ++k) {
        const f64 *x = heavy_[k].x, *at = &heavyAt_[3 * k];
        const f64 dx = x[0] - at[0], dy = x[1] - at[1], dz = x[2] - at[2];
        const f64 d2 = dx * dx + dy * dy + dz * dz;
        stale = IsUndefinedCoord(x) || !(d2 <= limit2);
        most2 = std::max(most2, d2);
    }
    if (!stale) {
        const LayerRecord &L = PDB[layer_];
        std::size_t placed = 0;
        for (u32 g = 0; g < L.nbGroups; ++g) {
            const GroupRecord *G = L.groups[g];
            for (u32 s = 0; s < G->atomCount; ++s)
                placed += IsUndefinedCoord(G->coords()[s]) ? 0 : 1;
        }
        stale = placed != heavy_.size();
    }
    if (stale)
        listCut_ = -1;
    else
        moved_ = std::sqrt(most2);
}

void NonBondedPass::BuildLists(f64 cutoff) {
    // The grid for the cut-off plus twice the skin, with the heavy atoms' positions now; each
    // centre's groups within that distance are listed from those positions when asked for.
    BuildGrid(cutoff + 2 * skin_);
    listCut_ = cutoff;
    moved_ = 0;
    const std::size_t groups = PDB[layer_].nbGroups;
    nearFrom_.assign(groups, kNotListed);
    nearTo_.assign(groups, kNotListed);
    near_.clear();
    least_.assign(groups, -1.0);
}

void NonBondedPass::NearList(u16 u) {
    if (nearFrom_[u] != kNotListed) return;
    const f64 reach = listCut_ + 2 * skin_, reach2 = reach * reach;
    nearFrom_[u] = static_cast<u32>(near_.size());
    touched_.clear();
    if (dims_[0] != 0) {
        for (u32 i = heavyStart_[u]; i < heavyStart_[u + 1u]; ++i) {
            const f64 *x = &heavyAt_[3 * static_cast<std::size_t>(i)];
            ForEachNearCell(x, [&](const Heavy &h) {
                const f64 *y = &heavyAt_[3 * static_cast<std::size_t>(&h - heavy_.data())];
                const f64 dx = y[0] - x[0], dy = y[1] - x[1], dz = y[2] - x[2];
                const f64 d2 = dx * dx + dy * dy + dz * dz;
                if (d2 > reach2) return;
                f64 &l = least_[h.group];
                if (l < 0) {
                    touched_.push_back(h.group);
                    l = d2;
                } else {
                    l = std::min(l, d2);
                }
            });
        }
    }
    std::sort(touched_.begin(), touched_.end());
    for (u32 v : touched_) {
        near_.push_back({v, std::sqrt(least_[v])});
        least_[v] = -1.0;
    }
    nearTo_[u] = static_cast<u32>(near_.size());
}

bool NonBondedPass::AnyPairWithin(u16 u, u32 v, f64 cut2) const {
    const LayerRecord &L = PDB[layer_];
    const GroupRecord *U = L.groups[u], *V = L.groups[v];
    const f64(*x)[3] = U->coords();
    const f64(*y)[3] = V->coords();
    for (u32 s = 0; s < U->atomCount; ++s) {
        if (IsUndefinedCoord(x[s])) continue;
        for (u32 t = 0; t < V->atomCount; ++t) {
            if (IsUndefinedCoord(y[t])) continue;
            const f64 dx = y[t][0] - x[s][0], dy = y[t][1] - x[s][1], dz = y[t][2] - x[s][2];
            if (dx * dx + dy * dy + dz * dz <= cut2) return true;
        }
    }
    return false;
}

void NonBondedPass::BuildGrid(f64 cutoff) {
    gridCell_ = cutoff;
    const LayerRecord &L = PDB[layer_];
    heavy_.clear();
    heavyAt_.clear();
    heavyStart_.assign(static_cast<std::size_t>(L.nbGroups) + 1, 0);
    f64 lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (u32 g = 0; g < L.nbGroups; ++g) {
        heavyStart_[g] = static_cast<u32>(heavy_.size());
        const GroupRecord *G = L.groups[g];
        const f64(*x)[3] = G->coords();
        for (u32 s = 0; s < G->atomCount; ++s) {
            if (IsUndefinedCoord(x[s])) continue;
            heavy_.push_back({x[s], static_cast<u16>(g)});
            if (skin_ > 0) heavyAt_.insert(heavyAt_.end(), x[s], x[s] + 3);
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], x[s][c]);
                hi[c] = std::max(hi[c], x[s][c]);
            }
        }
    }
    heavyStart_[L.nbGroups] = static_cast<u32>(heavy_.size());
    if (heavy_.empty()) {
        dims_[0] = dims_[1] = dims_[2] = 0;
        return;
    }
    // Cells at least the cut-off wide (a neighbour is then in one of the 27 cells around),
    // wider where atoms far apart would need more cells than a few per atom.
    const f64 maxCells = std::max<f64>(4096.0, 8.0 * static_cast<f64>(heavy_.size()));
    cell_ = cutoff;
    for (;;) {
        f64 cells = 1.0;
        for (int c = 0; c < 3; ++c)
            cells *= std::floor((hi[c] - lo[c]) / cell_) + 1;
        if (cells <= maxCells) break;
        cell_ *= 1.25;
    }
    for (int c = 0; c < 3; ++c) {
        origin_[c] = lo[c];
        dims_[c] = static_cast<i32>(std::floor((hi[c] - lo[c]) / cell_)) + 1;
    }
    const std::size_t cells = static_cast<std::size_t>(dims_[0]) * dims_[1] * dims_[2];
    cellStart_.assign(cells + 1, 0);
    std::vector<u32> cellOf(heavy_.size());
    for (std::size_t k = 0; k < heavy_.size(); ++k) {
        i32 c[3];
        for (int d = 0; d < 3; ++d)
            c[d] = std::min(dims_[d] - 1, static_cast<i32>((heavy_[k].x[d] - origin_[d]) / cell_));
        cellOf[k] =
            static_cast<u32>((static_cast<std::size_t>(c[0]) * dims_[1] + c[1]) * dims_[2] + c[2]);
        ++cellStart_[cellOf[k] + 1];
    }
    for (std::size_t c = 0; c < cells; ++c)
        cellStart_[c + 1] += cellStart_[c];
    cellAtoms_.assign(heavy_.size(), 0);
    std::vector<u32> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (std::size_t k = 0; k < heavy_.size(); ++k)
        cellAtoms_[fill[cellOf[k]]++] = static_cast<u32>(k);
}

void NonBondedPass::MarkNeighbours(u16 u, f64 cutoff) {
    for (u32 v : marked_)
        marks_[v] = 0;
    marked_.clear();
    if (skin_ > 0) {
        // A kept pass: the centre's list decides every group whose least distance cannot
        // have crossed the cut-off since it was made (each atom moved at most moved_); the
        // groups near the cut-off are compared atom by atom, as the grid's scan does.
        if (listCut_ != cutoff) BuildLists(cutoff);
        NearList(u);
        const f64 band = 2 * moved_ + 1e-6, cut2 = cutoff * cutoff;
        for (u32 k = nearFrom_[u]; k < nearTo_[u]; ++k) {
            const NearGroup &n = near_[k];
            if (n.d - band > cutoff) continue;
            if (n.d + band <= cutoff || AnyPairWithin(u, n.group, cut2)) {
                marks_[n.group] = 1;
                marked_.push_back(n.group);
            }
        }
        return;
    }
    if (gridCell_ != cutoff) BuildGrid(cutoff);
    if (dims_[0] == 0) return;
    const f64 cut2 = cutoff * cutoff;
    const GroupRecord *U = PDB[layer_].groups[u];
    const f64(*x)[3] = U->coords();
    for (u32 s = 0; s < U->atomCount; ++s) {
        if (IsUndefinedCoord(x[s])) continue;
        ForEachNearCell(x[s], [&](const Heavy &h) {
            if (marks_[h.group]) return;
            const f64 dx = h.x[0] - x[s][0], dy = h.x[1] - x[s][1], dz = h.x[2] - x[s][2];
            if (dx * dx + dy * dy + dz * dz <= cut2) {
                marks_[h.group] = 1;
                marked_.push_back(h.group);
            }
        });
    }
    std::sort(marked_.begin(), marked_.end());
}

f64 NonBondedPass::Centre(u16 u, u16 first, u16 end, bool useMarks, bool coulomb, f64 *coulombOut,
                          f32 *ljPerGroup, f32 *coulombPerGroup) {
    *coulombOut = 0;
    if (u >= hasTopology_.size() || !hasTopology_[u]) return 0;
    const u32 nGroups = static_cast<u32>(hasTopology_.size());
    const bool uIn = u >= first && u < end;
    f64 ljSum = 0, coulSum = 0;
    // The partner groups v >= u in increasing order: with the cut-off, the marked ones only
    // (the same groups, in the same order, as testing every group's mark).
    const u32 *partners = nullptr;
    u32 nPartners = nGroups - u;
    if (useMarks) {
        const auto from = std::lower_bound(marked_.begin(), marked_.end(), u);
        partners = marked_.data() + (from - marked_.begin());
        nPartners = static_cast<u32>(marked_.end() - from);
    }
    // Room for the pairs of any atom of the centre: every atom of its partners.
    std::size_t most = 0;
    for (u32 k = 0; k < nPartners; ++k) {
        const u32 v = partners ? partners[k] : u + k;
        most += start_[v + 1] - start_[v];
    }
    PairBlock &P = block_;
    P.Room(most);
    u32 *const pAtom = P.atom.data();
    u16 *const pGroup = P.group.data();
    f64 *const bx = P.bx.data(), *const by = P.by.data(), *const bz = P.bz.data();
    f64 *const c6 = P.c6.data(), *const c12 = P.c12.data(), *const qq = P.qq.data();
    f64 *const dx = P.dx.data(), *const dy = P.dy.data(), *const dz = P.dz.data();
    f64 *const ljOf = P.lj.data(), *const clOf = P.cl.data(), *const fOf = P.f.data();
    for (u32 ai = start_[u]; ai < start_[u + 1]; ++ai) {
        const NbAtom &A = atoms_[ai];
        if (A.skip) continue;
        // The partners in the order of the pass, with their parameters, side by side.
        std::size_t n = 0;
        const ExclusionEntry *cur = A.excl;
        for (u32 k = 0; k < nPartners; ++k) {
            const u32 v = partners ? partners[k] : u + k;
            if (!hasTopology_[v]) continue;
            if (!uIn && (v < first || v >= end)) continue;
            const u32 from = v == u ? ai + 1 : start_[v];
            for (u32 bj = from; bj < start_[v + 1]; ++bj) {
                const NbAtom &B = atoms_[bj];
                // The exclusion cursor: past every entry before this partner (entries whose
                // partner is left out of the pass included).
                u16 kind = 0xFFFF;
                if (cur) {
                    while (cur->kind != kExclusionEnd &&
                           (cur->group == kExclusionNoPartner || cur->group < v ||
                            (cur->group == v && cur->slot < B.slot)))
                        ++cur;
                    if (cur->kind != kExclusionEnd && cur->group == v && cur->slot == B.slot)
                        kind = cur->kind;
                }
                if (B.skip || kind == kExclusionExcluded) continue;
                if (kind == 0xFFFF) {
                    const std::size_t p = static_cast<std::size_t>(A.row) * n_ + B.row;
                    c6[n] = c6_[p];
                    c12[n] = c12_[p];
                } else {
                    c6[n] = cs6_[A.row] * cs6_[B.row];
                    c12[n] = cs12_[A.row] * cs12_[B.row];
                }
                pAtom[n] = bj;
                pGroup[n] = static_cast<u16>(v);
                bx[n] = B.x[0];
                by[n] = B.x[1];
                bz[n] = B.x[2];
                qq[n] = A.q * B.q;
                ++n;
            }
        }
        NonBondedPairKernel(A.x, bx, by, bz, c6, c12, qq, n, coulomb, dx, dy, dz, ljOf, clOf, fOf);
        // The sums and forces in the order of the pairs, as one pair at a time gave them (the
        // centre atom's force and the centre group's shares kept in hand meanwhile: the same
        // additions in the same order).
        f64 fa[3] = {A.f[0], A.f[1], A.f[2]};
        f32 ljU = ljPerGroup ? ljPerGroup[u] : 0, clU = coulombPerGroup ? coulombPerGroup[u] : 0;
        for (std::size_t k = 0; k < n; ++k) {
            const f64 lj = ljOf[k], cl = clOf[k], f = fOf[k];
            ljSum += lj;
            coulSum += cl;
            const u32 v = pGroup[k];
            if (ljPerGroup) {
                ljU += static_cast<f32>(lj / 2);
                if (v == u)
                    ljU += static_cast<f32>(lj / 2);
                else
                    ljPerGroup[v] += static_cast<f32>(lj / 2);
            }
            if (coulombPerGroup && coulomb) {
                clU += static_cast<f32>(cl / 2);
                if (v == u)
                    clU += static_cast<f32>(cl / 2);
                else
                    coulombPerGroup[v] += static_cast<f32>(cl / 2);
            }
            const f64 d[3] = {dx[k], dy[k], dz[k]};
            f64 *fb = atoms_[pAtom[k]].f;
            for (int c = 0; c < 3; ++c) {
                fa[c] += f * d[c];
                fb[c] -= f * d[c];
            }
        }
        for (int c = 0; c < 3; ++c)
            A.f[c] = fa[c];
        if (ljPerGroup) ljPerGroup[u] = ljU;
        if (coulombPerGroup) coulombPerGroup[u] = clU;
    }
    *coulombOut = coulSum;
    return ljSum;
}

} // namespace ormex
