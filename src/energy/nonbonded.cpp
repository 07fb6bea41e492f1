// The non-bonded pair pass.
#include "energy/nonbonded.h"

#include <algorithm>
#include <cmath>

#include "energy/assembly.h"
#include "energy/energy_params.h"
#include "energy/energy_terms.h"
#include "energy/topology.h"

namespace ormex {

NonBondedPass::NonBondedPass(i16 layer) : layer_(layer) {
    const LayerRecord &L = PDB[layer];
    n_ = nbNonBondedParams;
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

void NonBondedPass::BuildGrid(f64 cutoff) {
    gridCell_ = cutoff;
    const LayerRecord &L = PDB[layer_];
    heavy_.clear();
    f64 lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        const f64(*x)[3] = G->coords();
        for (u32 s = 0; s < G->atomCount; ++s) {
            if (IsUndefinedCoord(x[s])) continue;
            heavy_.push_back({x[s], static_cast<u16>(g)});
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], x[s][c]);
                hi[c] = std::max(hi[c], x[s][c]);
            }
        }
    }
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
    if (gridCell_ != cutoff) BuildGrid(cutoff);
    if (dims_[0] == 0) return;
    const f64 cut2 = cutoff * cutoff;
    const GroupRecord *U = PDB[layer_].groups[u];
    const f64(*x)[3] = U->coords();
    for (u32 s = 0; s < U->atomCount; ++s) {
        if (IsUndefinedCoord(x[s])) continue;
        i32 c[3];
        for (int d = 0; d < 3; ++d)
            c[d] = static_cast<i32>(std::floor((x[s][d] - origin_[d]) / cell_));
        for (i32 a = c[0] - 1; a <= c[0] + 1; ++a) {
            if (a < 0 || a >= dims_[0]) continue;
            for (i32 b = c[1] - 1; b <= c[1] + 1; ++b) {
                if (b < 0 || b >= dims_[1]) continue;
                for (i32 e = c[2] - 1; e <= c[2] + 1; ++e) {
                    if (e < 0 || e >= dims_[2]) continue;
                    const std::size_t cell =
                        (static_cast<std::size_t>(a) * dims_[1] + b) * dims_[2] + e;
                    for (u32 k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
                        const Heavy &h = heavy_[cellAtoms_[k]];
                        if (marks_[h.group]) continue;
                        const f64 dx = h.x[0] - x[s][0], dy = h.x[1] - x[s][1],
                                  dz = h.x[2] - x[s][2];
                        if (dx * dx + dy * dy + dz * dz <= cut2) {
                            marks_[h.group] = 1;
                            marked_.push_back(h.group);
                        }
                    }
                }
            }
        }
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
    for (u32 ai = start_[u]; ai < start_[u + 1]; ++ai) {
        const NbAtom &A = atoms_[ai];
        if (A.skip) continue;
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
                f64 c6, c12;
                if (kind == 0xFFFF) {
                    const std::size_t p = static_cast<std::size_t>(A.row) * n_ + B.row;
                    c6 = c6_[p];
                    c12 = c12_[p];
                } else {
                    c6 = cs6_[A.row] * cs6_[B.row];
                    c12 = cs12_[A.row] * cs12_[B.row];
                }
                f64 lj = 0, cl = 0;
                PairTerm(A.x, B.x, c6, c12, A.q * B.q, coulomb, A.f, B.f, &lj, &cl);
                ljSum += lj;
                coulSum += cl;
                if (ljPerGroup) {
                    ljPerGroup[u] += static_cast<f32>(lj / 2);
                    ljPerGroup[v] += static_cast<f32>(lj / 2);
                }
                if (coulombPerGroup && coulomb) {
                    coulombPerGroup[u] += static_cast<f32>(cl / 2);
                    coulombPerGroup[v] += static_cast<f32>(cl / 2);
                }
            }
        }
    }
    *coulombOut = coulSum;
    return ljSum;
}

} // namespace ormex
