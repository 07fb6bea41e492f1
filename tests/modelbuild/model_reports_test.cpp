// A model of a target with groups no topology describes tells the force field's problems
// once for the build: the builder prepares the force field again and again (the candidates
// of each loop on a prepared copy, each pass of polar hydrogens), and each preparation
// writes its problem file, but the user gets one warning, not one per preparation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "energy/problem_file.h"
#include "model/pdbwrite_output.h"
#include "model/structure_edit.h"
#include "modelbuild/loop_scoring.h"
#include "modelbuild/model_builder.h"
#include "modelbuild_fixture.h"
#include "modelling/loop_geometry.h"
#include "modelling/sidechain_opt.h"
#include "platform/headless/headless.h"

namespace ormex::align_test {
namespace {

class ModelReports : public ModelBuildTest {};

// The target: tests/fixtures/pdb/3nzl_mse_ligand.pdb.gz (two selenomethionines, a
// malonate), moved into the raw-sequence place; the template: the same entry without its
// residues 14 to 16 and 40 to 41, so that the model has two insertions to build as loops.
TEST_F(ModelReports, AModelBuiltWithLoopsTellsTheMissingTopologiesOnce) {
    const std::string entry = Fixture("pdb/3nzl_mse_ligand.pdb.gz");
    ASSERT_EQ(LoadEntry(entry), 1);
    const i16 cut = nbLayer;
    for (const auto &[from, to] : {std::pair{40, 41}, std::pair{14, 16}}) {
        u16 g = 0;
        while (g < PDB[cut].nbGroups && std::atoi(PDB[cut].groups[g]->resNum) != from)
            ++g;
        ASSERT_LT(g, PDB[cut].nbGroups);
        DeleteFragment(cut, g, static_cast<u16>(to - from + 1), 0);
    }
    const std::string templ = std::string(::testing::TempDir()) + "/3nzl_gaps.pdb";
    ASSERT_EQ(pdb_Output(cut, templ.c_str(), 1, 0, 0, 0), 0u);
    DestroyLayer(cut);
    ResetLayerInfos(cut);
    --nbLayer;
    i16 tpl = -1, raw = -1;
    ASSERT_TRUE(LoadPair(templ, entry, &tpl, &raw, true));
    UseInstalledFolders();
    InstallLoopScoringFunctions();
    gBuildInsertedLoopsModel = 1;
    gBuildDeletetedLoopsModel = 1;
    const u32 assemblies = gNbError_list;
    const size_t notes = headless::Messages().size();
    ASSERT_EQ(AverageBackbone(static_cast<u16>(tpl), static_cast<u16>(raw)), 0);
    InstallLoopScoring(LoopScoringFunctions{});
    InstallSidechainEnergy(nullptr);
    EXPECT_GE(gNbError_list - assemblies, 3u);
    size_t warnings = 0;
    for (size_t k = notes; k < headless::Messages().size(); ++k)
        warnings += headless::Messages()[k].find("Warning: some topologies were not assigned") !=
                    std::string::npos;
    EXPECT_EQ(warnings, 1u);
}

} // namespace
} // namespace ormex::align_test
