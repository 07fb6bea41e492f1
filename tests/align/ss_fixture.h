// Layers for the secondary-structure tests: chains built from backbone torsions with
// AddAtomC (an independent placement routine), chains whose N and O slots are put by hand
// to make exactly the O...N contacts a test wants, and the real loader for PDB entries.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../model/pdb_test_util.h"
#include "core/reset.h"
#include "model/geometry.h"
#include "model/layers.h"
#include "model/records.h"
#include "model/torsion.h"
#include "platform/headless/headless.h"
#include "start_state.h"

namespace ormex::sstest {

struct Torsions {
    f64 phi, psi, omega;
};

class SSTest : public StartStateTest {};

inline void NewLayer(i16 layer) {
    if (nbLayer < layer) nbLayer = layer;
    ResetLayerInfos(layer);
    ASSERT_EQ(AllocateMemoryForNewLayer(layer), 0);
    PDB[layer].flags = kLayerVisible;
}

inline GroupRecord *AppendGroup(i16 layer, u16 slots, u8 kind, const char *name) {
    LayerRecord &L = PDB[layer];
    const u16 g = L.nbGroups;
    if (g >= L.groupCapacity) {
        const u32 want = L.groupCapacity + kGroupTableStep;
        L.groups =
            static_cast<GroupRecord **>(std::realloc(L.groups, want * sizeof(GroupRecord *)));
        L.atoms = static_cast<AtomRecord **>(std::realloc(L.atoms, want * sizeof(AtomRecord *)));
        for (u32 i = L.groupCapacity; i < want; ++i)
            L.groups[i] = nullptr, L.atoms[i] = nullptr;
        L.groupCapacity = want;
    }
    GroupRecord *G = NewGroupRecord(slots);
    G->kind = kind;
    std::snprintf(G->name, sizeof G->name, "%s", name);
    std::snprintf(G->resNum, sizeof G->resNum, "%-4d", g + 1);
    G->chain = 'A';
    G->atomCount = slots;
    G->flags = kGroupShown;
    L.groups[g] = G;
    L.atoms[g] = static_cast<AtomRecord *>(std::calloc(slots + 1u, sizeof(AtomRecord)));
    L.nbGroups = static_cast<u16>(g + 1);
    return G;
}

inline void Put(f64 *dst, const std::array<f64, 3> &p) {
    dst[0] = p[0], dst[1] = p[1], dst[2] = p[2];
}

// A chain of alanines (slots N, CA, C, O, CB), bonded in sequence, with the torsions given
// per residue (the first residue's phi and omega and the last one's psi are not formed).
inline void BuildChain(i16 layer, const std::vector<Torsions> &t) {
    NewLayer(layer);
    f64 n[3] = {0, 0, 0}, ca[3] = {1.458, 0, 0}, c[3];
    Put(c, AddAtomC(ca[0], ca[1], ca[2], n[0], n[1], n[2], 0, 1, 0, 1.525, 111.2, 60));
    for (size_t i = 0; i < t.size(); ++i) {
        GroupRecord *g = AppendGroup(layer, 5, 'A', "ALA");
        if (i > 0) g->flags |= kGroupBondedPrev;
        if (i + 1 < t.size()) g->flags |= kGroupBondedNext;
        f64(*p)[3] = g->coords();
        for (int k = 0; k < 3; ++k)
            p[0][k] = n[k], p[1][k] = ca[k], p[2][k] = c[k];
        Put(p[4],
            AddAtomC(ca[0], ca[1], ca[2], n[0], n[1], n[2], c[0], c[1], c[2], 1.53, 110.5, -122.5));
        const auto nn = AddAtomC(c[0], c[1], c[2], ca[0], ca[1], ca[2], n[0], n[1], n[2], 1.329,
                                 116.2, t[i].psi);
        Put(p[3], AddAtomC(c[0], c[1], c[2], ca[0], ca[1], ca[2], nn[0], nn[1], nn[2], 1.231, 120.5,
                           180));
        if (i + 1 < t.size()) {
            const auto nca = AddAtomC(nn[0], nn[1], nn[2], c[0], c[1], c[2], ca[0], ca[1], ca[2],
                                      1.458, 121.7, t[i + 1].omega);
            const auto nc = AddAtomC(nca[0], nca[1], nca[2], nn[0], nn[1], nn[2], c[0], c[1], c[2],
                                     1.525, 111.2, t[i + 1].phi);
            for (int k = 0; k < 3; ++k)
                n[k] = nn[k], ca[k] = nca[k], c[k] = nc[k];
        }
    }
}

// Turns the point p about the axis through o along u (unit) by angle (radians).
inline void TurnAbout(f64 *p, const f64 *o, const f64 *u, f64 angle) {
    const f64 v[3] = {p[0] - o[0], p[1] - o[1], p[2] - o[2]};
    const f64 uv = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    const f64 x[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                      u[0] * v[1] - u[1] * v[0]};
    const f64 c = std::cos(angle), s = std::sin(angle);
    for (int k = 0; k < 3; ++k)
        p[k] = o[k] + v[k] * c + x[k] * s + u[k] * uv * (1 - c);
}

// Moves the end point p of a torsion (about the axis o -> o2) until measure() gives
// exactly target: first turned about the axis by the remaining difference, then stepped by
// single bits of its x and y. False when no such position was found.
inline bool NudgeUntil(f64 *p, const f64 *o, const f64 *o2, f64 target,
                       const std::function<f64()> &measure) {
    f64 u[3] = {o2[0] - o[0], o2[1] - o[1], o2[2] - o[2]};
    const f64 len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (f64 &c : u)
        c /= len;
    for (int round = 0; round < 4; ++round) {
        const f64 before = measure();
        const f64 d = (target - before) * M_PI / 180.0;
        TurnAbout(p, o, u, d);
        if (std::fabs(measure() - target) > std::fabs(before - target)) TurnAbout(p, o, u, -2 * d);
    }
    const f64 base[3] = {p[0], p[1], p[2]};
    constexpr int kSteps = 300;
    std::vector<f64> xs(2 * kSteps + 1);
    xs[kSteps] = base[0];
    for (int k = 1; k <= kSteps; ++k) {
        xs[kSteps + k] = std::nextafter(xs[kSteps + k - 1], 1e300);
        xs[kSteps - k] = std::nextafter(xs[kSteps - k + 1], -1e300);
    }
    f64 y = base[1];
    for (int k = 0; k < kSteps; ++k)
        y = std::nextafter(y, -1e300);
    for (int dy = -kSteps; dy <= kSteps; ++dy, y = std::nextafter(y, 1e300))
        for (f64 x : xs) {
            p[0] = x, p[1] = y, p[2] = base[2];
            if (measure() == target) return true;
        }
    p[0] = base[0], p[1] = base[1], p[2] = base[2];
    return false;
}

inline f64 Phi(i16 layer, u16 g) {
    f64 phi, psi;
    GetPhiPsi(layer, g, &phi, &psi);
    return phi;
}
inline f64 Psi(i16 layer, u16 g) {
    f64 phi, psi;
    GetPhiPsi(layer, g, &phi, &psi);
    return psi;
}

// Gives residue g of the layer exactly the phi (or psi) target by nudging the atom that
// only that torsion's first (last) point is: C of g - 1 for phi, N of g + 1 for psi.
inline bool ExactPhi(i16 layer, u16 g, f64 target) {
    const f64(*p)[3] = PDB[layer].groups[g]->coords();
    return NudgeUntil(PDB[layer].groups[g - 1]->coords()[2], p[0], p[1], target,
                      [=] { return Phi(layer, g); });
}
inline bool ExactPsi(i16 layer, u16 g, f64 target) {
    const f64(*p)[3] = PDB[layer].groups[g]->coords();
    return NudgeUntil(PDB[layer].groups[g + 1]->coords()[0], p[1], p[2], target,
                      [=] { return Psi(layer, g); });
}

// A layer of n amino acids with no bonds between them (so no torsion can be formed) whose
// N and O slots lie far apart, 10 A from residue to residue; Contact() then puts O of i
// 2.9 A from N of j.
inline void BuildLadderLayer(i16 layer, u16 n) {
    NewLayer(layer);
    for (u16 i = 0; i < n; ++i) {
        GroupRecord *g = AppendGroup(layer, 4, 'V', "VAL");
        f64(*p)[3] = g->coords();
        const f64 x = 10.0 * i;
        const f64 pos[4][3] = {{x, 0, 0}, {x + 1, 0, 0}, {x + 2, 0, 0}, {x + 2, 5, 0}};
        for (int s = 0; s < 4; ++s)
            for (int k = 0; k < 3; ++k)
                p[s][k] = pos[s][k];
    }
}
// O of residue i 2.9 A from N of residue j (above it, out of the plane of the others).
inline void Contact(i16 layer, u16 i, u16 j) {
    const f64 *nj = PDB[layer].groups[j]->coords()[0];
    f64 *oi = PDB[layer].groups[i]->coords()[3];
    oi[0] = nj[0];
    oi[1] = nj[1];
    oi[2] = nj[2] + 2.9;
}
// N of residue i 2.9 A from O of residue j.
inline void ContactNO(i16 layer, u16 i, u16 j) {
    const f64 *oj = PDB[layer].groups[j]->coords()[3];
    f64 *ni = PDB[layer].groups[i]->coords()[0];
    ni[0] = oj[0];
    ni[1] = oj[1];
    ni[2] = oj[2] - 2.9;
}

// The classes of a layer as a text: 'H' helix, 'E' strand, '-' coil, one per group.
inline std::string Classes(i16 layer) {
    std::string s;
    const LayerRecord &L = PDB[layer];
    for (u32 i = 0; i < L.nbGroups; ++i) {
        const u32 f = L.groups[i]->flags;
        s += (f & kGroupHelix) ? ((f & kGroupStrand) ? '?' : 'H') : (f & kGroupStrand) ? 'E' : '-';
    }
    return s;
}

} // namespace ormex::sstest
