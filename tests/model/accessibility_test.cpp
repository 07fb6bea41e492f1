// Solvent accessibility by sample points, against hand-made cases and an independent
// dense-sphere computation on a real entry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "model/accessibility.h"
#include "model/group_colors.h"
#include "model/pdb_in.h"
#include "model/selection.h"
#include "pdb_test_util.h"
#include "platform/headless/headless.h"
#include "select_fixture.h"
#include "settings/colors.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex {
namespace {

using testing::MakeSpreadLayer;
using testing::SetAtom;

class Accessibility : public testing::ModelTest {};

TEST_F(Accessibility, LatticeHas107PointsOnNineRings) {
    const f64(*d)[3] = AccessSphereDirections();
    int perRing[9] = {};
    for (int k = 0; k < kAccessPointsPerAtom; ++k) {
        EXPECT_NEAR(d[k][0] * d[k][0] + d[k][1] * d[k][1] + d[k][2] * d[k][2], 1.0, 1e-12);
        const int ring =
            static_cast<int>(std::lround((std::asin(d[k][1]) * 180.0 / M_PI + 90.0) / 20.0));
        ASSERT_GE(ring, 0);
        ASSERT_LT(ring, 9);
        ++perRing[ring];
    }
    const int expected[9] = {1, 7, 12, 16, 18, 18, 16, 12, 7};
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ(perRing[r], expected[r]) << "ring " << r;
}

TEST_F(Accessibility, LoneHeteroGroupIsFullyExposedWhateverItsShape) {
    MakeSpreadLayer(0, "~", 5);
    // A compact group: its own atoms bury many of each other's points.
    const f64 pos[5][3] = {{0, 0, 0}, {1.5, 0, 0}, {0, 1.5, 0}, {0, 0, 1.5}, {1.0, 1.0, 1.0}};
    for (u16 a = 0; a < 5; ++a)
        SetAtom(0, 0, a, pos[a][0], pos[a][1], pos[a][2], a == 4 ? 8 : 6);
    EXPECT_FLOAT_EQ(ComputeAccessForGroup(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(ComputeAccessForGroup(0, 1), -1.0f);
}

TEST_F(Accessibility, LoneGlycineCountsAgainstItsReference) {
    MakeSpreadLayer(0, "G", 1);
    // One exposed atom: every one of its 107 points is accessible: 107 / 178.
    EXPECT_NEAR(ComputeAccessForGroup(0, 0), 107.0 / 178.0, 1e-6);
}

TEST_F(Accessibility, NeighbourBuriesPointsAndMarksItself) {
    MakeSpreadLayer(0, "AA~", 1);
    SetAtom(0, 0, 0, 0, 0, 0);
    SetAtom(0, 1, 0, 2.0, 0, 0);
    const f32 a = ComputeAccessForGroup(0, 0);
    EXPECT_LT(a, 107.0f / 192.0f);
    EXPECT_GT(a, 0.0f);
    EXPECT_TRUE(PDB[0].groups[0]->flags & kGroupSavedSelection);
    EXPECT_TRUE(PDB[0].groups[1]->flags & kGroupSavedSelection);
    EXPECT_FALSE(PDB[0].groups[2]->flags & kGroupSavedSelection);
}

TEST_F(Accessibility, SelectModeUsesTheCutoffInclusivelyAndSilentChangesNothing) {
    MakeSpreadLayer(0, "GG", 1);
    const f64 a = 107.0 / 178.0; // both glycines
    gPercentAccessibleCutoff = a * 100.0;
    PDB[0].groups[1]->flags |= kGroupSelected;
    const u32 colourBefore = PDB[0].groups[0]->sideColor;
    const f32 silent = SelectAccessible(0, 0, 1);
    EXPECT_EQ(PDB[0].groups[0]->flags & kGroupSelected, 0u);
    EXPECT_EQ(PDB[0].groups[0]->sideColor, colourBefore);
    const f32 sum = SelectAccessible(0, 0, 0);
    EXPECT_FLOAT_EQ(sum, silent);
    // Computed in single precision: a x 100 may round either way of the cut-off, so the
    // cut-off is put at the stored value itself.
    gPercentAccessibleCutoff = static_cast<f64>(ComputeAccessForGroup(0, 0)) * 100.0;
    SelectAccessible(0, 0, 0);
    EXPECT_TRUE(PDB[0].groups[0]->flags & kGroupSelected);
    gPercentAccessibleCutoff += 1e-6;
    SelectAccessible(0, 0, 0);
    EXPECT_FALSE(PDB[0].groups[0]->flags & kGroupSelected);
}

TEST_F(Accessibility, ColourModeScalesAminoAcidsByFourThirds) {
    MakeSpreadLayer(0, "G~", 1);
    gControlPanelColorKind = 3;
    SelectAccessible(0, 1, 0);
    EXPECT_EQ(PDB[0].groups[0]->ribbonColor, ValueRampIndex(107.0 / 178.0 * 1.33333333));
    EXPECT_EQ(PDB[0].groups[1]->ribbonColor, ValueRampIndex(1.0));
}

// The accessibility of one group by scanning every group of the layer and every atom of
// its neighbours for every sample point, with its neighbour marks: the computation the
// program makes through its grids, written out directly.
f32 DirectAccess(i16 layer, u16 group) {
    LayerRecord &L = PDB[layer];
    const GroupRecord *G = L.groups[group];
    auto radius = [&](u32 g, u16 a) {
        return periodicTable[L.atoms[g][a].element].radius + kAccessProbe;
    };
    struct Near {
        const f64 *p;
        f64 r2;
        bool own;
    };
    std::vector<Near> around;
    std::vector<int> ownIndex(G->atomCount, -1);
    for (u32 h = 0; h < L.nbGroups; ++h) {
        GroupRecord *H = L.groups[h];
        H->flags &= ~static_cast<u32>(kGroupSavedSelection);
        bool near = h == group;
        for (u16 b = 0; b < H->atomCount && !near; ++b)
            for (u16 a = 0; a < G->atomCount && !near; ++a)
                near = DefinedWithin2(G->coords()[a], H->coords()[b], 6.6 * 6.6);
        if (!near) continue;
        H->flags |= kGroupSavedSelection;
        for (u16 b = 0; b < H->atomCount; ++b) {
            if (IsUndefinedCoord(H->coords()[b])) continue;
            if (h == group) ownIndex[b] = static_cast<int>(around.size());
            const f64 r = radius(h, b);
            around.push_back({H->coords()[b], r * r, h == group});
        }
    }
    const bool standard = G->kind <= 89 && G->kind != kKindUnknownAA;
    const f64(*dir)[3] = AccessSphereDirections();
    long accessible = 0, total = 0;
    for (u16 a = 0; a < G->atomCount; ++a) {
        if (ownIndex[a] < 0) continue;
        const f64 *pa = G->coords()[a];
        const f64 R = radius(group, a);
        for (int k = 0; k < kAccessPointsPerAtom; ++k) {
            const f64 q[3] = {pa[0] + R * dir[k][0], pa[1] + R * dir[k][1], pa[2] + R * dir[k][2]};
            bool buried = false, ownBuried = false;
            for (std::size_t i = 0; i < around.size(); ++i) {
                if (static_cast<int>(i) == ownIndex[a] || !(Dist2(around[i].p, q) < around[i].r2))
                    continue;
                buried = true;
                ownBuried = ownBuried || around[i].own;
            }
            accessible += buried ? 0 : 1;
            total += (!buried || (!standard && !ownBuried)) ? 1 : 0;
        }
    }
    if (standard) return static_cast<f32>(static_cast<f64>(accessible) / AccessReference(G->kind));
    return total == 0 ? 0.0f : static_cast<f32>(static_cast<f64>(accessible) / total);
}

// Every group of layer 0 by the program and by the direct scan: the same value to the bit
// and the same neighbour marks; the sum over the layer as SelectAccessible gives it.
void ExpectSameAsDirectScan(const char *what) {
    const LayerRecord &L = PDB[0];
    f32 sum = 0.0f;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const f32 direct = DirectAccess(0, static_cast<u16>(g));
        std::vector<bool> marks;
        for (u32 h = 0; h < L.nbGroups; ++h)
            marks.push_back(L.groups[h]->flags & kGroupSavedSelection);
        EXPECT_EQ(ComputeAccessForGroup(0, static_cast<u16>(g)), direct) << what << " group " << g;
        for (u32 h = 0; h < L.nbGroups; ++h)
            ASSERT_EQ(static_cast<bool>(L.groups[h]->flags & kGroupSavedSelection), marks[h])
                << what << " group " << g << " mark of " << h;
        sum += direct;
    }
    EXPECT_EQ(SelectAccessible(0, 0, 1), sum) << what;
}

TEST_F(Accessibility, GridsGiveTheDirectScanOnARealEntry) {
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1hel.pdb.gz";
    ASSERT_GT(LoadPdbLayers(path.c_str(), nullptr, 0), 0);
    ExpectSameAsDirectScan("1hel");
}

// Large hetero groups (their own atoms searched through cells), one reaching into another,
// atoms at the edge of the cells' range and undefined atoms.
TEST_F(Accessibility, GridsGiveTheDirectScanOnLargeAndFarGroups) {
    MakeSpreadLayer(0, "~~~G~", 400);
    u32 seed = 12345;
    auto next = [&seed](f64 span) {
        seed = seed * 1664525u + 1013904223u;
        return span * (static_cast<f64>(seed >> 8) / 16777216.0);
    };
    const u16 elements[4] = {6, 7, 8, 16};
    for (u16 a = 0; a < 400; ++a) {
        SetAtom(0, 0, a, next(18), next(18), next(18), elements[a % 4]);
        SetAtom(0, 1, a, 15 + next(18), next(18), next(18), elements[(a + 1) % 4]);
        // A long thin group: its sphere is larger than the grid's cells.
        SetAtom(0, 2, a, -30 + 0.1 * a, 5 + next(1), 5 + next(1), 6);
        SetAtom(0, 4, a, 9.0e9 + next(30), -9.0e9 + next(30), next(30), 8);
    }
    SetAtom(0, 3, 0, 10, 10, 10);
    for (u16 a = 1; a < 400; ++a)
        for (int k = 0; k < 3; ++k)
            PDB[0].groups[3]->coords()[a][k] = kUndefinedCoord;
    for (u16 a = 0; a < 400; a += 7)
        PDB[0].groups[0]->coords()[a][1] = kUndefinedCoord;
    ExpectSameAsDirectScan("synthetic");
}

// Exposed fraction of every atom by dense sampling (4000 points on a Fibonacci sphere),
// summed per residue as the expected number of exposed points out of 107 per atom.
std::vector<f64> DenseExpectedPoints(i16 layer) {
    const int n = 4000;
    std::vector<std::array<f64, 3>> dirs(n);
    const f64 golden = M_PI * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        const f64 y = 1.0 - 2.0 * (i + 0.5) / n;
        const f64 r = std::sqrt(1.0 - y * y);
        dirs[i] = {r * std::cos(golden * i), y, r * std::sin(golden * i)};
    }
    struct A {
        const f64 *p;
        f64 R;
        u32 g;
    };
    std::vector<A> atoms;
    const LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g)
        for (u16 a = 0; a < L.groups[g]->atomCount; ++a)
            if (!IsUndefinedCoord(L.groups[g]->coords()[a]))
                atoms.push_back({L.groups[g]->coords()[a],
                                 periodicTable[L.atoms[g][a].element].radius + 1.4, g});
    std::vector<f64> out(L.nbGroups, 0.0);
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        int free = 0;
        for (const auto &d : dirs) {
            const f64 q[3] = {atoms[i].p[0] + atoms[i].R * d[0], atoms[i].p[1] + atoms[i].R * d[1],
                              atoms[i].p[2] + atoms[i].R * d[2]};
            bool buried = false;
            for (std::size_t j = 0; j < atoms.size() && !buried; ++j) {
                if (j == i) continue;
                const f64 dx = atoms[j].p[0] - q[0], dy = atoms[j].p[1] - q[1],
                          dz = atoms[j].p[2] - q[2];
                buried = dx * dx + dy * dy + dz * dz < atoms[j].R * atoms[j].R;
            }
            free += buried ? 0 : 1;
        }
        out[atoms[i].g] += 107.0 * free / n;
    }
    return out;
}

TEST_F(Accessibility, RealEntryAgreesWithDenseSampling) {
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
    ASSERT_GT(LoadPdbLayers(path.c_str(), nullptr, 0), 0);
    const std::vector<f64> dense = DenseExpectedPoints(0);
    const LayerRecord &L = PDB[0];
    f64 sumDiff = 0;
    int n = 0;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord &G = *L.groups[g];
        if (G.kind > 89 || G.kind == 'X') continue;
        const f64 ref = AccessReference(G.kind);
        const f64 ours = ComputeAccessForGroup(0, static_cast<u16>(g));
        const f64 expected = dense[g] / ref;
        // 107 points per atom against 4000: a few points of sampling noise per residue.
        EXPECT_NEAR(ours, expected, 0.12) << G.name << " " << G.resNum;
        sumDiff += std::fabs(ours - expected);
        ++n;
    }
    ASSERT_GT(n, 70);
    EXPECT_LT(sumDiff / n, 0.03);
}

// The relative accessibility of an independent program (FreeSASA: Lee & Richards with other
// radii and other reference values, see tests/fixtures/access/README.md) per residue of a
// real entry, waters taken away as that program ignores them. The two methods differ, so
// the check is on agreement, not equality.
void CompareWithFreeSasa(const char *entry) {
    ResetToStartState();
    const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/" + entry + ".pdb.gz";
    ASSERT_GT(LoadPdbLayers(path.c_str(), nullptr, 0), 0);
    std::map<std::string, f64> reference;
    std::ifstream in(std::string(ORMEX_FIXTURES) + "/access/" + entry + ".freesasa.rsa");
    std::string line;
    while (std::getline(in, line)) {
        char name[4] = {}, chain = 0;
        int number = 0;
        double abs = 0, rel = 0;
        if (line.rfind("RES ", 0) != 0 || std::sscanf(line.c_str(), "RES %3s %c %d %lf %lf", name,
                                                      &chain, &number, &abs, &rel) != 5)
            continue;
        reference[std::string(1, chain) + std::to_string(number)] = rel / 100.0;
    }
    ASSERT_GT(reference.size(), 50u);
    LayerRecord &L = PDB[0];
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g]->flags & kGroupSolvent)
            for (u16 a = 0; a < L.groups[g]->atomCount; ++a)
                for (int k = 0; k < 3; ++k)
                    L.groups[g]->coords()[a][k] = kUndefinedCoord;
    std::vector<f64> xs, ys;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord &G = *L.groups[g];
        if (G.kind > 89 || G.kind == 'X') continue;
        const auto it =
            reference.find(std::string(1, G.chain) + std::to_string(ResNumValue(G.resNum)));
        if (it == reference.end()) continue;
        xs.push_back(ComputeAccessForGroup(0, static_cast<u16>(g)));
        ys.push_back(it->second);
    }
    const std::size_t n = xs.size();
    ASSERT_GT(n, 50u);
    f64 sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sx += xs[i];
        sy += ys[i];
        sxx += xs[i] * xs[i];
        syy += ys[i] * ys[i];
        sxy += xs[i] * ys[i];
    }
    const f64 nn = static_cast<f64>(n);
    const f64 r = (nn * sxy - sx * sy) / std::sqrt((nn * sxx - sx * sx) * (nn * syy - sy * sy));
    // The two scales differ (the reference values of fully exposed residues are another
    // program's, and so are the radii): the values follow each other closely (correlation)
    // and, once ours are brought to the other scale by the ratio of the means, agree within
    // 0.1 on average. Ours are smaller: between 0.5 and 0.8 of the other's on average.
    const f64 scale = sy / sx;
    f64 diff = 0;
    for (std::size_t i = 0; i < n; ++i)
        diff += std::fabs(xs[i] * scale - ys[i]);
    EXPECT_GT(r, 0.9) << entry;
    EXPECT_GT(scale, 1.25) << entry;
    EXPECT_LT(scale, 2.0) << entry;
    EXPECT_LT(diff / nn, 0.1) << entry;
}

TEST_F(Accessibility, RealEntriesAgreeWithAnIndependentProgram) {
    CompareWithFreeSasa("1ubi");
    CompareWithFreeSasa("1hel");
}

} // namespace
} // namespace ormex
