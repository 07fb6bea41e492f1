// The force-field assembly of one group alone (ReassignGroupTopology): a histidine whose
// tautomer changed (the malonate put where the hydrogen of its ring nitrogen was) takes the
// topology, charges, types, exclusion lists and terminus terms that a whole assembly of the layer
// gives it, compared atom by atom and by the layer's energy with a whole assembly of the same
// coordinates; what only a whole assembly can do is refused with nothing changed. The entry:
// tests/fixtures/pdb/3nzl_mse_ligand.pdb.gz (two selenomethionines and a malonate, groups without a
// topology).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "energy/assembly.h"
#include "energy/energy.h"
#include "energy/nonbonded.h"
#include "energy/polar_h.h"
#include "energy/problem_file.h"
#include "energy/topology.h"
#include "energy_fixture.h"
#include "model/structure_edit.h"

namespace ormex {
namespace {

using testing_energy::EnergyTest;

constexpr u16 kAllTerms = kEnergyBonds | kEnergyAngles | kEnergyImpropers | kEnergyTorsions |
                          kEnergyNonBonded | kEnergyCoulomb;

// What the assembly gives every atom of the layer: charge, type and listed partners.
struct Atom {
    f32 charge;
    u16 type;
    std::vector<std::tuple<u16, u16, u16>> partners; // group, slot, kind
    bool operator==(const Atom &) const = default;
};
struct Assembled {
    std::vector<std::string> topologies; // per group: its entry's name, "-" none
    std::vector<Atom> atoms;
    f64 energy = 0;
};

Assembled Snapshot(i16 layer) {
    Assembled a;
    const LayerRecord &L = PDB[layer];
    for (u16 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        a.topologies.push_back(G->topology == kNoTopology ? "-" : Topology[G->topology].name);
        for (u32 s = 0; s < static_cast<u32>(G->atomCount) + G->extraHydrogens; ++s) {
            const AtomRecord &A = L.atoms[g][s];
            Atom atom{A.charge, A.atomType, {}};
            for (const ExclusionEntry *e = A.exclusions; e && e->kind != kExclusionEnd; ++e)
                if (e->group != kExclusionNoPartner)
                    atom.partners.emplace_back(e->group, e->slot, e->kind);
            a.atoms.push_back(atom);
        }
    }
    a.energy = DoComputeGromosEnergy(layer, 0, L.nbGroups, kAllTerms);
    return a;
}

class GroupAssemblyTest : public EnergyTest {
  protected:
    // The fixture loaded, cut after residue `lastResidue` (0: whole), prepared for energy.
    i16 Prepared(int lastResidue) {
        const i16 l = LoadEntry("3nzl_mse_ligand.pdb.gz");
        if (lastResidue) {
            const u16 g = Residue(l, lastResidue);
            // the residues after it go, the malonate stays
            DeleteFragment(l, static_cast<u16>(g + 1), static_cast<u16>(Residue(l, 401) - g - 1),
                           0);
        }
        EXPECT_EQ(DoPrepareForEnergyComputation(l), 0);
        EXPECT_TRUE(EnsureNonBondedParams());
        return l;
    }
    static u16 Residue(i16 l, int number) {
        for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
            const GroupRecord *G = PDB[l].groups[g];
            if (std::atoi(G->resNum) == number && !(G->flags & (kGroupHHT | kGroupOXT)))
                return static_cast<u16>(g);
        }
        ADD_FAILURE() << number;
        return 0;
    }
    static u16 Slot(i16 l, u16 g, const char *name) {
        for (u16 s = 0; s < PDB[l].groups[g]->atomCount; ++s)
            if (std::strncmp(PDB[l].atoms[g][s].name, name, 4) == 0) return s;
        ADD_FAILURE() << name;
        return 0;
    }
    // Moves the malonate so that its carbon C1 lies 2.0 A out from the histidine's ring
    // nitrogen `n` (between its ring neighbours a and b), where that nitrogen's hydrogen would
    // go: the other nitrogen carries the hydrogen, and the tautomer follows.
    static void CrowdBefore(i16 l, u16 g, const char *n, const char *a, const char *b) {
        const f64(*x)[3] = PDB[l].groups[g]->coords();
        const f64 *N = x[Slot(l, g, n)], *A = x[Slot(l, g, a)], *B = x[Slot(l, g, b)];
        f64 u[3], len = 0;
        for (int k = 0; k < 3; ++k) {
            u[k] = N[k] - 0.5 * (A[k] + B[k]);
            len += u[k] * u[k];
        }
        const u16 m = Residue(l, 401);
        const u16 c = Slot(l, m, " C1 ");
        f64(*y)[3] = PDB[l].groups[m]->coords();
        f64 shift[3];
        for (int k = 0; k < 3; ++k)
            shift[k] = N[k] + 2.0 * u[k] / std::sqrt(len) - y[c][k];
        for (u16 s = 0; s < PDB[l].groups[m]->atomCount; ++s)
            for (int k = 0; k < 3; ++k)
                y[s][k] += shift[k];
    }
};

// A histidine inside the chain (shared entry), after the N-terminal group and before the
// C-terminal one (entries of their own, with the terminus charges, types and terms).
TEST_F(GroupAssemblyTest, AHistidineWhoseTautomerChangedGetsWhatAWholeAssemblyGives) {
    struct Case {
        const char *what;
        int residue, lastResidue;
    };
    for (const Case &c :
         {Case{"inside the chain", 19, 0}, Case{"N-terminal", 7, 0}, Case{"C-terminal", 19, 19}}) {
        SCOPED_TRACE(c.what);
        const i16 l = Prepared(c.lastResidue);
        const u16 g = Residue(l, c.residue);
        const std::string before = PDB[l].groups[g]->name;
        // the tautomer the assembly did not choose: HISA carries HD1, HISB HE2
        if (before == "HISA")
            CrowdBefore(l, g, " ND1", " CG ", " CE1");
        else
            CrowdBefore(l, g, " NE2", " CD2", " CE1");
        std::vector<std::string> names;
        for (u16 h = 0; h < PDB[l].nbGroups; ++h)
            names.emplace_back(PDB[l].groups[h]->name);
        Gromosize(l);
        const std::string flipped = PDB[l].groups[g]->name;
        ASSERT_NE(flipped, before) << "the tautomer did not change";
        // every group Gromosize renamed (a neighbour may follow) takes its new topology
        const u32 assemblies = gNbError_list;
        for (u16 h = 0; h < PDB[l].nbGroups; ++h)
            if (names[h] != PDB[l].groups[h]->name) {
                EXPECT_TRUE(ReassignGroupTopology(l, h)) << h;
            }
        EXPECT_EQ(gNbError_list, assemblies);
        PDB[l].flags &= ~static_cast<u32>(kLayerRebuildTopology);
        for (u16 h = 0; h < PDB[l].nbGroups; ++h)
            PlaceGroupHydrogens(l, h);
        const Assembled one = Snapshot(l);
        PDB[l].flags |= kLayerRebuildTopology | kLayerRecomputeH;
        ASSERT_EQ(DoPrepareForEnergyComputation(l), 0);
        const Assembled whole = Snapshot(l);
        EXPECT_EQ(std::string(PDB[l].groups[g]->name), flipped); // the same tautomer
        EXPECT_EQ(one.topologies, whole.topologies);
        ASSERT_EQ(one.atoms.size(), whole.atoms.size());
        for (size_t k = 0; k < one.atoms.size(); ++k)
            EXPECT_TRUE(one.atoms[k] == whole.atoms[k])
                << "atom " << k << ": " << one.atoms[k].charge << " " << one.atoms[k].type << " "
                << one.atoms[k].partners.size() << " / " << whole.atoms[k].charge << " "
                << whole.atoms[k].type << " " << whole.atoms[k].partners.size();
        EXPECT_NEAR(one.energy, whole.energy, 1e-6 * std::fabs(whole.energy));
        DestroyLayer(l);
        ResetLayerInfos(l);
        --nbLayer;
    }
}

// A bridge's terms reach into its partner, and a residue without a topology file has none
// to take: both are refused with the group, its atoms and the table as they were.
TEST_F(GroupAssemblyTest, WhatOnlyAWholeAssemblyDoesIsRefused) {
    const i16 l = Prepared(0);
    const Assembled before = Snapshot(l);
    const u16 entries = gNbLoadedTopologies;
    const u16 his = Residue(l, 19);
    PDB[l].groups[his]->flags |= kGroupDisulfide;
    EXPECT_FALSE(ReassignGroupTopology(l, his));
    PDB[l].groups[his]->flags &= ~static_cast<u32>(kGroupDisulfide);
    EXPECT_FALSE(ReassignGroupTopology(l, Residue(l, 11)));  // MSE
    EXPECT_FALSE(ReassignGroupTopology(l, Residue(l, 401))); // the malonate
    EXPECT_EQ(gNbLoadedTopologies, entries);
    const Assembled after = Snapshot(l);
    EXPECT_EQ(after.topologies, before.topologies);
    EXPECT_TRUE(after.atoms == before.atoms);
}

} // namespace
} // namespace ormex
