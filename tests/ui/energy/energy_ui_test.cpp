// The energy dialogs (157, 165) and menu commands, driven by replayed answers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/menu_commands.h"
#include "app/menus.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/reset.h"
#include "energy/energy.h"
#include "energy/energy_block.h"
#include "energy/minimise.h"
#include "model/pdb_in.h"
#include "model/selection.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "start_state.h"
#include "ui/energy/energy_ui.h"

namespace ormex {
namespace {

class EnergyUiTest : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        const std::string stuff = std::string(ORMEX_BIN_DIR) + "/_stuff_";
        gStuffParID = kFolderStuff;
        SetFolderPath(kFolderStuff, stuff.c_str());
        gParamsParID = kFolderParams;
        SetFolderPath(kFolderParams, (stuff + "/grmparam").c_str());
        gTopologyParID = kFolderTopology;
        SetFolderPath(kFolderTopology, (stuff + "/grmtopol").c_str());
        auto dir = std::filesystem::temp_directory_path() /
                   ("ormex_energy_ui_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        gTempParID = kFolderTemp;
        SetFolderPath(kFolderTemp, dir.string().c_str());
    }
    void TearDown() override {
        EXPECT_TRUE(headless::Failures().empty())
            << (headless::Failures().empty() ? "" : headless::Failures()[0]);
        StartStateTest::TearDown();
    }
    static void Replay(const std::string &text) {
        std::string error;
        ASSERT_TRUE(headless::LoadReplayText(text, &error)) << error;
    }
    static bool Shown(const std::string &part) {
        for (const std::string &m : headless::Messages())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(EnergyUiTest, TermsDialogWritesItsBitsAndCancelKeepsThem) {
    gLocalEnergyEvaluationFlags = 0x40EF;
    Replay("answer dialog 157 hit 4 hit 11 hit 1\n");
    EXPECT_EQ(DoEvalEnergyPrefsDlog(), 0);
    // Bonds off; report and colouring off (both bits).
    EXPECT_EQ(gLocalEnergyEvaluationFlags, 0x40EF & ~0x1 & ~0x4080);
    Replay("answer dialog 157 hit 5 hit 2\n");
    EXPECT_EQ(DoEvalEnergyPrefsDlog(), 1);
    EXPECT_EQ(gLocalEnergyEvaluationFlags, 0x40EF & ~0x1 & ~0x4080);
}

TEST_F(EnergyUiTest, MinimisationDialogCapsAndStores) {
    Replay("answer dialog 165 set 20 \"1.5\" set 27 \"5000000\" set 28 \"-3\" set 8 \"35\" hit 5 "
           "value 11 1 hit 11 hit 26 hit 29 hit 19 hit 1\n");
    EXPECT_EQ(MinimPrefsDlog(), 0);
    EXPECT_FLOAT_EQ(gNonBondedCutoffDist, 3.0f);
    EXPECT_EQ(gLocalHarmSelected, 1000000);
    EXPECT_EQ(gLocalHarmNonSelected, 1000000);
    EXPECT_EQ(gLocalMini[1].steps, 35);
    EXPECT_EQ(gLocalMini[1].enabled, 1);
    EXPECT_EQ(gLocalMini[1].method, 2); // "Conjugate Gradients"
    EXPECT_EQ(gLocalHarmWhat, 1);
    EXPECT_TRUE(gLocalEnergyMinimizationFlags & 0x800);
    EXPECT_FALSE(gLocalEnergyMinimizationFlags & 0x4080);
    Replay("answer dialog 165 set 20 \"0\" hit 1\n");
    EXPECT_EQ(MinimPrefsDlog(), 0);
    EXPECT_FLOAT_EQ(gNonBondedCutoffDist, 0.0f);
}

TEST_F(EnergyUiTest, ItemsAreRegisteredForTheirMenus) {
    ClearMenuCommands();
    RegisterEnergyMenuCommands();
    for (i16 item : {8, 9, 10})
        EXPECT_NE(FindMenuCommand(kMenuTools, item), nullptr) << item;
    EXPECT_NE(FindMenuCommand(kMenuPrefs, 17), nullptr);
    EXPECT_NE(FindMenuCommand(kMenuColor, 17), nullptr);
    EXPECT_NE(FindMenuCommand(kMenuColor, 18), nullptr);
}

TEST_F(EnergyUiTest, ForceFieldEnergyCommandComputesTheCurrentLayer) {
    const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
    ASSERT_GT(LoadPdbLayers(path.c_str(), nullptr, 0), 0);
    currentControlLayer = 0;
    gLocalEnergyEvaluationFlags = 0x006F; // no report
    Replay("answer dialog 157 hit 1\n");
    DoComputeForceFieldEnergyCommand(false);
    const EnergyPair *e = EnergyKindOf(0, kEnergyForceField);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(std::isfinite(PDB[0].energy->total[kEnergyForceField]));
    EXPECT_NE(PDB[0].energy->total[kEnergyForceField], 0.0f);
}

TEST_F(EnergyUiTest, MinimisationNeedsASelection) {
    const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
    ASSERT_GT(LoadPdbLayers(path.c_str(), nullptr, 0), 0);
    currentControlLayer = 0;
    SelectNone(0, 0);
    DoLocalMinimisationCommand(false);
    EXPECT_TRUE(Shown("No residues selected for minimization"));
    // With residues selected the enabled runs go: 20 steps by default.
    SelectResNumFromTo(0, 10, 20, 0);
    gLocalEnergyMinimizationFlags = 0x40EF & ~0x4080;
    gNbMinimStepsDone = 0;
    DoLocalMinimisationCommand(false);
    EXPECT_EQ(gNbMinimStepsDone, 20u);
}

} // namespace
} // namespace ormex
