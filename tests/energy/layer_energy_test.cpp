// Force field of real entries: polar hydrogens, the energy against a brute-force second
// evaluation, forces against finite differences of the layer energy, the exclusion lists
// against a bond-graph oracle, the cut-off pass against brute-force neighbour marks, and
// steepest descent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <map>
#include <queue>
#include <set>
#include <vector>

#include "energy/energy.h"
#include "energy/energy_params.h"
#include "energy/energy_terms.h"
#include "energy/minimise.h"
#include "energy/nonbonded.h"
#include "energy/polar_h.h"
#include "energy_fixture.h"
#include "model/selection.h"

namespace ormex {
namespace {

using testing_energy::EnergyTest;

constexpr u16 kAllTerms = kEnergyBonds | kEnergyAngles | kEnergyImpropers | kEnergyTorsions |
                          kEnergyNonBonded | kEnergyCoulomb;

struct AtomRef {
    u16 g, s;
    bool operator<(const AtomRef &o) const { return g != o.g ? g < o.g : s < o.s; }
    bool operator==(const AtomRef &o) const { return g == o.g && s == o.s; }
};

u32 AtomsOf(const GroupRecord *G) {
    return static_cast<u32>(G->atomCount) + G->extraHydrogens;
}

std::vector<AtomRef> EnergyAtoms(i16 layer) {
    std::vector<AtomRef> out;
    const LayerRecord &L = PDB[layer];
    for (u16 g = 0; g < L.nbGroups; ++g) {
        if (L.groups[g]->topology == kNoTopology) continue;
        for (u16 s = 0; s < AtomsOf(L.groups[g]); ++s)
            if (!IsUndefinedCoord(L.groups[g]->coords()[s])) out.push_back({g, s});
    }
    return out;
}

// Pair kinds as the exclusion lists give them (looked up, not walked by a cursor).
std::map<std::pair<AtomRef, AtomRef>, u16> ListedPairs(i16 layer) {
    std::map<std::pair<AtomRef, AtomRef>, u16> out;
    const LayerRecord &L = PDB[layer];
    for (u16 g = 0; g < L.nbGroups; ++g)
        for (u16 s = 0; s < AtomsOf(L.groups[g]); ++s)
            for (const ExclusionEntry *e = L.atoms[g][s].exclusions; e && e->kind != kExclusionEnd;
                 ++e) {
                if (e->group == kExclusionNoPartner) continue;
                auto key = std::make_pair(AtomRef{g, s}, AtomRef{e->group, e->slot});
                auto it = out.find(key);
                if (it == out.end() || e->kind == kExclusionExcluded) out[key] = e->kind;
            }
    return out;
}

// The pair energy of two atoms of a given kind (0xFFFF normal, 0 excluded, 1 third).
f64 PairEnergy(i16 layer, AtomRef a, AtomRef b, u16 kind) {
    if (kind == kExclusionExcluded) return 0;
    const LayerRecord &L = PDB[layer];
    const AtomRecord &A = L.atoms[a.g][a.s];
    const AtomRecord &B = L.atoms[b.g][b.s];
    const NonBondedParam &p = NonBondedParams[A.atomType - 1];
    const NonBondedParam &q = NonBondedParams[B.atomType - 1];
    f64 c6, c12;
    if (kind == kExclusionThirdNeighbour) {
        c6 = p.sqrtCS6 * q.sqrtCS6;
        c12 = p.sqrtCS12 * q.sqrtCS12;
    } else {
        const u32 n = nbNonBondedParams;
        const i16 ki = NonBondedSelectionParams[(A.atomType - 1) * n + (B.atomType - 1)];
        const i16 kj = NonBondedSelectionParams[(B.atomType - 1) * n + (A.atomType - 1)];
        c6 = p.sqrtC6 * q.sqrtC6;
        c12 = p.sqrtC12[ki - 1] * q.sqrtC12[kj - 1];
    }
    f64 f[2][3] = {}, lj = 0, coul = 0;
    PairTerm(L.groups[a.g]->coords()[a.s], L.groups[b.g]->coords()[b.s], c6, c12,
             A.charge * B.charge, true, f[0], f[1], &lj, &coul);
    return lj + coul;
}

// Brute force: every pair of the energy atoms, its kind looked up in the listed pairs.
f64 BruteForceNonBonded(i16 layer) {
    const auto atoms = EnergyAtoms(layer);
    const auto listed = ListedPairs(layer);
    f64 sum = 0;
    for (size_t i = 0; i < atoms.size(); ++i)
        for (size_t j = i + 1; j < atoms.size(); ++j) {
            auto it = listed.find({atoms[i], atoms[j]});
            sum += PairEnergy(layer, atoms[i], atoms[j], it == listed.end() ? 0xFFFF : it->second);
        }
    return sum;
}

class LayerEnergyTest : public EnergyTest {
  protected:
    i16 Prepared(const char *entry) {
        const i16 l = LoadEntry(entry);
        EXPECT_EQ(DoPrepareForEnergyComputation(l), 0);
        EXPECT_TRUE(EnsureNonBondedParams());
        return l;
    }
};

TEST_F(LayerEnergyTest, PolarHydrogensOfUbiquitinHaveTheirBondLengths) {
    const i16 l = Prepared("1ubi.pdb.gz");
    const LayerRecord &L = PDB[l];
    // An HHT group before Met 1, an OXT group after the last residue.
    EXPECT_TRUE(L.groups[0]->flags & kGroupHHT);
    EXPECT_EQ(std::strcmp(L.groups[1]->name, "MET"), 0);
    u32 expected = 0, residues = 0;
    for (u16 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!KeepsTableHydrogens(*G) || G->topology == kNoTopology) continue;
        ++residues;
        expected += 1 + static_cast<u32>(SideChainHydrogensOf(*G).size());
    }
    EXPECT_EQ(residues, 73u); // 76 residues, three prolines
    EXPECT_EQ(L.nbHydrogens, expected);
    for (u32 k = 0; k < L.nbHydrogens; ++k) {
        const HydrogenRecord &h = L.hydrogens[k];
        const f64 *p = L.groups[h.group]->coords()[h.parentAtom];
        const f64 d = std::sqrt((h.x - p[0]) * (h.x - p[0]) + (h.y - p[1]) * (h.y - p[1]) +
                                (h.z - p[2]) * (h.z - p[2]));
        // N-H and O-H 1.0 Å, aromatic C-H 1.09 Å (GROMOS bond types 2, 1, 3).
        EXPECT_TRUE(std::fabs(d - 1.0) < 1e-6 || std::fabs(d - 1.09) < 1e-6)
            << L.groups[h.group]->name << " " << L.groups[h.group]->resNum << " "
            << std::string(h.name, 4) << " " << d;
    }
    // Every residue got a topology: nothing left out but the waters.
    for (u16 g = 0; g < L.nbGroups; ++g)
        if (!(L.groups[g]->flags & kGroupSolvent)) {
            EXPECT_NE(L.groups[g]->topology, kNoTopology) << g;
        }
}

TEST_F(LayerEnergyTest, TotalMatchesABruteForceEvaluationAndIsReproducible) {
    for (const char *entry : {"1ubi.pdb.gz", "1hel.pdb.gz"}) {
        SCOPED_TRACE(entry);
        const i16 l = Prepared(entry);
        const f32 nb =
            DoComputeGromosEnergy(l, 0, PDB[l].nbGroups, kEnergyNonBonded | kEnergyCoulomb);
        const f64 brute = BruteForceNonBonded(l);
        EXPECT_NEAR(nb, brute, 1e-5 * std::fabs(brute));
        const f32 e1 = DoComputeGromosEnergy(l, 0, PDB[l].nbGroups, kAllTerms);
        const f32 e2 = DoComputeGromosEnergy(l, 0, PDB[l].nbGroups, kAllTerms);
        EXPECT_TRUE(std::isfinite(e1));
        EXPECT_EQ(e1, e2);
    }
}

TEST_F(LayerEnergyTest, ForcesAreMinusTheGradientOfTheLayerEnergy) {
    const i16 l = Prepared("1ubi.pdb.gz");
    LayerRecord &L = PDB[l];
    auto zero = [&] {
        for (u16 g = 0; g < L.nbGroups; ++g)
            for (u16 s = 0; s < AtomsOf(L.groups[g]); ++s)
                std::memset(L.atoms[g][s].force, 0, 3 * sizeof(f64));
    };
    // A backbone atom, a side-chain atom, a polar hydrogen and an atom of the C terminus.
    u16 lys = 0;
    while (lys < L.nbGroups && L.groups[lys]->kind != 'K')
        ++lys;
    ASSERT_LT(lys, L.nbGroups);
    const std::vector<AtomRef> probes = {
        {5, 1}, {lys, 8}, {20, static_cast<u16>(L.groups[20]->atomCount)}, {76, 3}};
    for (const AtomRef &a : probes)
        ASSERT_LT(a.s, AtomsOf(L.groups[a.g]));
    for (const AtomRef &a : probes) {
        zero();
        DoComputeGromosEnergy(l, 0, L.nbGroups, kAllTerms);
        f64 want[3];
        std::memcpy(want, L.atoms[a.g][a.s].force, sizeof want);
        for (int c = 0; c < 3; ++c) {
            f64 *x = L.groups[a.g]->coords()[a.s];
            const f64 keep = x[c], h = 2e-3;
            x[c] = keep + h;
            zero();
            const f64 ep = DoComputeGromosEnergy(l, 0, L.nbGroups, kAllTerms);
            x[c] = keep - h;
            const f64 em = DoComputeGromosEnergy(l, 0, L.nbGroups, kAllTerms);
            x[c] = keep;
            const f64 grad = -10.0 * (ep - em) / (2 * h); // per nm
            // The total is single precision: with h = 0.002 Å the quotient is good to a few
            // kJ/mol/nm.
            EXPECT_NEAR(want[c], grad, 0.01 * std::fabs(grad) + 5.0)
                << L.groups[a.g]->name << a.g << " slot " << a.s << " axis " << c;
        }
    }
}

// Bond graph of the topology terms (all groups, offsets resolved) and the kinds it implies.
TEST_F(LayerEnergyTest, ExclusionListsAgreeWithTheBondGraph) {
    const i16 l = Prepared("1hel.pdb.gz");
    const LayerRecord &L = PDB[l];
    std::map<AtomRef, std::vector<AtomRef>> graph;
    for (u16 g = 0; g < L.nbGroups; ++g) {
        if (L.groups[g]->topology == kNoTopology) continue;
        for (const TopologyBond *b = Topology[L.groups[g]->topology].bonds;
             b && b->atom[0] != kTermEnd; ++b) {
            const AtomRef a{static_cast<u16>(g + b->offset[0]), b->atom[0]};
            const AtomRef c{static_cast<u16>(g + b->offset[1]), b->atom[1]};
            graph[a].push_back(c);
            graph[c].push_back(a);
        }
    }
    const auto listed = ListedPairs(l);
    const auto atoms = EnergyAtoms(l);
    u32 junctions = 0, compared = 0;
    for (const AtomRef &a : atoms) {
        // Distances up to 3 bonds from a.
        std::map<AtomRef, int> dist{{a, 0}};
        std::queue<AtomRef> q;
        q.push(a);
        while (!q.empty()) {
            const AtomRef x = q.front();
            q.pop();
            if (dist[x] == 3) continue;
            for (const AtomRef &y : graph[x])
                if (!dist.count(y)) {
                    dist[y] = dist[x] + 1;
                    q.push(y);
                }
        }
        for (const auto &[b, d] : dist) {
            if (!(a < b) || d == 0) continue;
            const auto it = listed.find({a, b});
            const u16 kind = it == listed.end() ? 0xFFFF : it->second;
            const u16 oracle = d <= 2 ? kExclusionExcluded : kExclusionThirdNeighbour;
            const u8 k = L.groups[a.g]->kind;
            // Inside an aromatic ring system the marked third neighbours are excluded.
            if (d == 3 && a.g == b.g && kind == kExclusionExcluded && std::strchr("FYWH", k))
                continue;
            if (a.g != b.g) ++junctions;
            ++compared;
            EXPECT_NEAR(PairEnergy(l, a, b, kind), PairEnergy(l, a, b, oracle), 1e-9)
                << L.groups[a.g]->name << L.groups[a.g]->resNum << ":" << L.atoms[a.g][a.s].name
                << " - " << L.groups[b.g]->name << L.groups[b.g]->resNum << ":"
                << L.atoms[b.g][b.s].name << " bonds " << d << " listed " << kind;
        }
    }
    EXPECT_GT(junctions, 1000u);
    EXPECT_GT(compared, 5000u);
}

// The non-bonded energy of the pairs of groups having a heavy-atom pair within the cut-off,
// every pair computed directly.
f64 CutOffByBruteForce(i16 l, f64 cutoff) {
    const LayerRecord &L = PDB[l];
    const auto listed = ListedPairs(l);
    const auto atoms = EnergyAtoms(l);
    auto near = [&](u16 u, u16 v) {
        const GroupRecord *U = L.groups[u];
        const GroupRecord *V = L.groups[v];
        for (u16 a = 0; a < U->atomCount; ++a)
            for (u16 b = 0; b < V->atomCount; ++b) {
                const f64 *p = U->coords()[a];
                const f64 *q = V->coords()[b];
                if (IsUndefinedCoord(p) || IsUndefinedCoord(q)) continue;
                const f64 d2 = (p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                               (p[2] - q[2]) * (p[2] - q[2]);
                if (d2 <= cutoff * cutoff) return true;
            }
        return false;
    };
    f64 want = 0;
    for (size_t i = 0; i < atoms.size(); ++i)
        for (size_t j = i + 1; j < atoms.size(); ++j) {
            if (!near(atoms[i].g, atoms[j].g)) continue;
            auto it = listed.find({atoms[i], atoms[j]});
            want += PairEnergy(l, atoms[i], atoms[j], it == listed.end() ? 0xFFFF : it->second);
        }
    return want;
}

TEST_F(LayerEnergyTest, CutOffPassMatchesBruteForceNeighbourMarks) {
    const i16 l = Prepared("1ubi.pdb.gz");
    const LayerRecord &L = PDB[l];
    gNonBondedCutoffDist = 6.0f;
    const f32 got =
        DoComputeGromosEnergy(l, 0, L.nbGroups, kEnergyNonBonded | kEnergyCoulomb | kEnergyCutoff);
    const f64 want = CutOffByBruteForce(l, 6.0);
    EXPECT_NEAR(got, want, 1e-5 * std::fabs(want));
    // Without a cut-off distance the flag is dropped: every pair counts.
    gNonBondedCutoffDist = 0;
    const f32 all =
        DoComputeGromosEnergy(l, 0, L.nbGroups, kEnergyNonBonded | kEnergyCoulomb | kEnergyCutoff);
    EXPECT_NEAR(all, BruteForceNonBonded(l), 1e-5 * std::fabs(all));
    // A cut-off wider than the entry keeps every pair, visited in the order of the pass
    // without a cut-off: the same sum to the bit.
    gNonBondedCutoffDist = 1000.0f;
    const f32 wide =
        DoComputeGromosEnergy(l, 0, L.nbGroups, kEnergyNonBonded | kEnergyCoulomb | kEnergyCutoff);
    EXPECT_EQ(wide, DoComputeGromosEnergy(l, 0, L.nbGroups, kEnergyNonBonded | kEnergyCoulomb));
}

// A group a million angstroms away along each axis: the neighbour grid stays a few cells per atom
// (cells the cut-off wide over that span would not fit in memory) and finds the same pairs.
TEST_F(LayerEnergyTest, CutOffPassWithAFarGroup) {
    const i16 l = Prepared("1ubi.pdb.gz");
    const LayerRecord &L = PDB[l];
    GroupRecord *G = L.groups[30];
    ASSERT_NE(G->topology, kNoTopology);
    for (u16 s = 0; s < AtomsOf(*G); ++s)
        for (int k = 0; k < 3; ++k)
            G->coords()[s][k] += 1.0e6;
    gNonBondedCutoffDist = 6.0f;
    const f32 got =
        DoComputeGromosEnergy(l, 0, L.nbGroups, kEnergyNonBonded | kEnergyCoulomb | kEnergyCutoff);
    const f64 want = CutOffByBruteForce(l, 6.0);
    EXPECT_NEAR(got, want, 1e-5 * std::fabs(want));
}

TEST_F(LayerEnergyTest, AKeptPassGivesTheSumsAndForcesOfANewPass) {
    // The pass a minimisation keeps between steps, after the atoms move a little (its grid
    // kept), further (its grid made again), a group laid elsewhere, an atom losing and regaining
    // its coordinates: energy and every force to the bit of a pass made anew.
    const i16 l = Prepared("1ubi.pdb.gz");
    LayerRecord &L = PDB[l];
    gNonBondedCutoffDist = 6.0f;
    const u16 flags = kEnergyNonBonded | kEnergyCoulomb | kEnergyCutoff | kEnergyBonds;
    auto forces = [&] {
        std::vector<f64> f;
        for (u16 g = 0; g < L.nbGroups; ++g)
            for (u16 s = 0; s < AtomsOf(L.groups[g]); ++s) {
                f64 *v = L.atoms[g][s].force;
                f.insert(f.end(), v, v + 3);
                v[0] = v[1] = v[2] = 0;
            }
        return f;
    };
    auto moveAll = [&](f64 by) {
        for (u16 g = 0; g < L.nbGroups; ++g)
            for (u16 s = 0; s < AtomsOf(L.groups[g]); ++s)
                for (int k = 0; k < 3; ++k)
                    if (!IsUndefinedCoord(L.groups[g]->coords()[s]))
                        L.groups[g]->coords()[s][k] += by * ((g * 7 + s * 3 + k) % 5 - 2);
    };
    std::unique_ptr<NonBondedPass> kept;
    forces();
    const f64 saved = L.groups[20]->coords()[3][1];
    for (int step = 0; step < 9; ++step) {
        if (step >= 1 && step <= 3) moveAll(0.01); // within the grid's extra width
        if (step == 4) moveAll(0.2);               // beyond it
        if (step == 5) {
            // Group 40 laid 3 A beside group 10, far from where it was.
            f64 by[3];
            for (int k = 0; k < 3; ++k)
                by[k] = L.groups[10]->coords()[1][k] - L.groups[40]->coords()[1][k] + 3.0;
            for (u16 s = 0; s < AtomsOf(L.groups[40]); ++s)
                for (int k = 0; k < 3; ++k)
                    L.groups[40]->coords()[s][k] += by[k];
        }
        if (step == 6) L.groups[20]->coords()[3][1] = kUndefinedCoord;
        if (step == 7) L.groups[20]->coords()[3][1] = saved;
        if (step == 8) gNonBondedCutoffDist = 8.0f;
        const f32 withKept = DoComputeGromosEnergy(l, 0, L.nbGroups, flags, &kept);
        const std::vector<f64> keptForces = forces();
        ASSERT_TRUE(kept);
        const f32 anew = DoComputeGromosEnergy(l, 0, L.nbGroups, flags);
        EXPECT_EQ(withKept, anew) << step;
        EXPECT_TRUE(keptForces == forces()) << step;
    }
    // A pass made for the layer no longer describes it once a group changes.
    EXPECT_TRUE(kept->StillFor(l));
    L.groups[5]->topology = kNoTopology;
    EXPECT_FALSE(kept->StillFor(l));
}

TEST_F(LayerEnergyTest, SteepestDescentLowersEnergyAndForceAndKeepsFixedAtoms) {
    const i16 l = LoadEntry("1ubi.pdb.gz");
    LayerRecord &L = PDB[l];
    // Move residues 1-40 only (indices shift by the HHT group later: select by number).
    SelectResNumFromTo(l, 1, 40, 0);
    gGromosHarmWhat = 0;
    gLocalEnergyMinimizationFlags = 0x40EF & ~kEnergyReport;
    gLocalHarmSelected = 0; // no restraint on the moving atoms
    ASSERT_EQ(DoPrepareForEnergyComputation(l), 0);
    std::vector<std::vector<f64>> before;
    for (u16 g = 0; g < L.nbGroups; ++g)
        before.emplace_back(&L.groups[g]->coords()[0][0],
                            &L.groups[g]->coords()[0][0] + 3 * AtomsOf(L.groups[g]));
    const f32 e0 =
        DoComputeGromosEnergy(l, 0, L.nbGroups, gLocalEnergyMinimizationFlags | kEnergyPrepare);
    auto maxForce = [&] {
        f64 m = 0;
        for (u16 g = 0; g < L.nbGroups; ++g) {
            if (!(L.groups[g]->flags & kGroupSelected)) continue;
            for (u16 s = 0; s < AtomsOf(L.groups[g]); ++s) {
                const f64 *f = L.atoms[g][s].force;
                m = std::max(m, std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]));
            }
        }
        return m;
    };
    const f64 f0 = maxForce();
    gNbMinimStepsDone = 0;
    const f32 e1 = SteepestDescent(l, 100);
    EXPECT_EQ(gNbMinimStepsDone, 100u);
    // Forces of the last evaluation.
    DoComputeGromosEnergy(l, 0, L.nbGroups, gLocalEnergyMinimizationFlags | kEnergyPrepare);
    const f64 f1 = maxForce();
    EXPECT_LT(e1, e0 - 0.25 * std::fabs(e0)) << e0 << " -> " << e1;
    EXPECT_LT(f1, f0 / 4) << f0 << " -> " << f1;
    for (u16 g = 0; g < L.nbGroups; ++g) {
        if (L.groups[g]->flags & kGroupSelected) continue;
        EXPECT_EQ(0, std::memcmp(before[g].data(), &L.groups[g]->coords()[0][0],
                                 before[g].size() * sizeof(f64)))
            << "group " << g << " moved";
    }
}

// Residues kept with most of their backbone missing (as the loader keeps them): one without
// C and O, one with only N, one with only its last side-chain atom. The energy leaves their
// undefined atoms out with its note, stays finite, and a minimisation moves the defined
// atoms only.
TEST_F(LayerEnergyTest, ResiduesWithoutMostOfTheirBackboneAreLeftOutWhereUndefined) {
    const i16 l = LoadEntry("1ubi.pdb.gz");
    LayerRecord &L = PDB[l];
    auto undefine = [&](u16 g, std::initializer_list<u16> keep) {
        for (u16 s = 0; s < L.groups[g]->atomCount; ++s)
            if (std::find(keep.begin(), keep.end(), s) == keep.end())
                for (int c = 0; c < 3; ++c)
                    L.groups[g]->coords()[s][c] = kUndefinedCoord;
    };
    // Prepared once first: the terminal pseudo-groups are inserted, so the indices hold.
    ASSERT_EQ(DoPrepareForEnergyComputation(l), 0);
    std::vector<u16> kept;
    for (u16 g = 0; g < L.nbGroups && kept.size() < 3; ++g)
        if (IsAminoAcidKind(L.groups[g]->kind) && g > 10 + 10 * kept.size() &&
            L.groups[g]->atomCount > 6)
            kept.push_back(g);
    ASSERT_EQ(kept.size(), 3u);
    undefine(kept[0], {0, 1, 4, 5, 6});
    undefine(kept[1], {0});
    undefine(kept[2], {static_cast<u16>(L.groups[kept[2]]->atomCount - 1)});
    gGromosHarmWhat = 0;
    gLocalEnergyMinimizationFlags = 0x40EF & ~kEnergyReport;
    const f32 e = DoComputeGromosEnergy(l, 0, L.nbGroups, kAllTerms | kEnergyPrepare);
    EXPECT_TRUE(std::isfinite(e));
    EXPECT_TRUE(Shown("atoms have no coordinates"));
    SelectAll(l, l);
    gNbMinimStepsDone = 0;
    EXPECT_TRUE(std::isfinite(SteepestDescent(l, 5)));
    EXPECT_GT(gNbMinimStepsDone, 0u);
    EXPECT_TRUE(IsUndefinedCoord(L.groups[kept[1]]->coords()[1])) << "nothing was invented";
    EXPECT_FALSE(IsUndefinedCoord(L.groups[kept[1]]->coords()[0]));
    for (u16 g = 0; g < L.nbGroups; ++g)
        for (u16 s = 0; s < L.groups[g]->atomCount; ++s) {
            const f64 *p = L.groups[g]->coords()[s];
            if (IsUndefinedCoord(p)) continue;
            ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))
                << g << " " << s;
        }
}

TEST_F(LayerEnergyTest, MinimisationWithNothingToMoveStopsCleanly) {
    const i16 l = LoadEntry("1ubi.pdb.gz");
    SelectNone(l, l);
    gGromosHarmWhat = 0;
    gLocalEnergyMinimizationFlags = 0x40EF & ~kEnergyReport;
    gNbMinimStepsDone = 0;
    const f32 e = SteepestDescent(l, 10);
    EXPECT_TRUE(std::isfinite(e));
    EXPECT_EQ(gNbMinimStepsDone, 0u);
    EXPECT_EQ(gLastMinimStop, MinimStop::NoForce);
}

} // namespace
} // namespace ormex
