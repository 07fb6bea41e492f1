// The exhaustive side-chain search with the force-field energy the frame installs: on three
// selected residues of lysozyme it ends in the combination of lowest energy, checked against
// every allowed combination placed and scored one by one here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "core/folders.h"
#include "energy/energy.h"
#include "installed_folders.h"
#include "model/layers.h"
#include "model/mutation_state.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "model/terminal_groups.h"
#include "modelbuild/loop_scoring.h"
#include "modelling/placement.h"
#include "modelling/sidechain_opt.h"
#include "platform/headless/headless.h"
#include "rotamer_combinations.h"
#include "scored_layer_fixture.h"
#include "settings/settings.h"

namespace ormex {
namespace {

class SidechainEnergy : public ScoredLayerTest {
  protected:
    SidechainEnergy() : ScoredLayerTest("scenergy", "1hel.pdb.gz") {}
    static u16 RotamerCount(u16 g) {
        InitRotamerLib(PDB[0].groups[g]->kind, static_cast<i32>(PDB[0].groups[g]->flags));
        return static_cast<u16>(gMutation.rotamerCount);
    }
    static f32 Energy(const std::vector<u16> &groups) {
        f32 sum = 0;
        for (u16 g : groups)
            sum += DoComputeGromosEnergy(0, g, static_cast<u16>(g + 1), 0x760);
        return sum;
    }
};

TEST_F(SidechainEnergy, TheExhaustiveSearchEndsInTheCombinationOfLowestForceFieldEnergy) {
    // THR 43, THR 47 and THR 51 of lysozyme's beta sheet, selected
    const std::vector<i32> numbers = {43, 47, 51};
    std::vector<u16> groups;
    for (i32 n : numbers)
        groups.push_back(Residue(n));
    for (u32 g = 0; g < PDB[0].nbGroups; ++g)
        PDB[0].groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
    for (u16 g : groups)
        PDB[0].groups[g]->flags |= kGroupSelected;
    OptimiseSidechains(0);
    // the groups again: the search adds the terminal groups the force field needs first
    groups.clear();
    for (i32 n : numbers)
        groups.push_back(Residue(n));
    const f32 found = Energy(groups);

    // every combination of the rotamers that do not clash with the backbone (as the search
    // prunes them), placed and scored here
    const auto [lowest, combinations] =
        LowestOverRotamerCombinations<f32>(groups, [&] { return Energy(groups); });
    ASSERT_GT(combinations, 1u);
    EXPECT_NEAR(found, lowest, 1e-3f * std::max(1.0f, std::abs(lowest)));
}

// The energy a search ranks by depends only on the coordinates in place (the hydrogens
// follow the side chain at each evaluation, nothing is kept from an earlier placement): a
// residue put back in a rotamer gets the energy it had there, whatever was placed between.
TEST_F(SidechainEnergy, TheEnergyOfAResidueFollowsItsPresentSideChain) {
    DoAddOXT(0);
    DoAddNH3(0);
    const u16 g = Residue(43);
    const u16 count = RotamerCount(g);
    ASSERT_GT(count, 2u);
    std::vector<f32> first(count);
    for (u16 r = 0; r < count; ++r) {
        PlaceRotamer(g, r);
        first[r] = Energy({g});
    }
    for (u16 k = count; k-- > 0;) {
        PlaceRotamer(g, k);
        EXPECT_NEAR(Energy({g}), first[k], 1e-3f * std::max(1.0f, std::abs(first[k]))) << k;
    }
    // the rotamers do not all score alike
    EXPECT_GT(*std::max_element(first.begin(), first.end()),
              *std::min_element(first.begin(), first.end()) + 1.0f);
}

// The optimisers prepare the layer for every residue they score. A residue of the layer
// with an atom without coordinates (here the NZ of LYS 6, not among the residues optimised)
// brings the preparation's note each time: an optimiser tells it once, not once for each
// residue scored (the exhaustive search over two residues told it 20 times, each a modal
// alert).
TEST_F(SidechainEnergy, AnOptimiserTellsWhatThePreparationCouldNotDoOnce) {
    for (const bool annealing : {false, true}) {
        SCOPED_TRACE(annealing ? "annealing" : "exhaustive search");
        while (nbLayer >= 0) {
            DestroyLayer(nbLayer);
            ResetLayerInfos(nbLayer);
            --nbLayer;
        }
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/cases/lysine_missing_nz.pdb";
        ASSERT_GE(LoadPdbLayers(path.c_str(), nullptr, 0), 1);
        ASSERT_EQ(PDB[0].nbGroups, 3u);
        for (u32 g = 0; g < 3; ++g) {
            GroupRecord *G = PDB[0].groups[g];
            G->flags = G->kind == 'K' ? G->flags & ~static_cast<u32>(kGroupSelected)
                                      : G->flags | kGroupSelected;
        }
        GroupRecord *K = PDB[0].groups[1];
        ASSERT_EQ(std::string(PDB[0].atoms[1][K->atomCount - 1].name, 4), " NZ ");
        for (int c = 0; c < 3; ++c)
            K->coords()[K->atomCount - 1][c] = kUndefinedCoord;
        const size_t before = headless::Messages().size();
        if (annealing) {
            for (AnnealStage &s : gAnneal.stage)
                s.steps = 40;
            gAnneal.runs = 1;
            MetropolisOptimiseSidechains(0);
        } else {
            OptimiseSidechains(0);
        }
        size_t notes = 0;
        for (size_t k = before; k < headless::Messages().size(); ++k)
            notes += headless::Messages()[k].find("atoms have no coordinates") != std::string::npos;
        EXPECT_EQ(notes, 1u);
    }
}

} // namespace
} // namespace ormex
