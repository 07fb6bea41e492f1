// The energy dialogs (157, 165, and 151, 153, 162 of the job files) and menu commands, driven
// by replayed answers.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app/menu_commands.h"
#include "app/menus.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/reset.h"
#include "core/write_failures.h"
#include "energy/energy.h"
#include "energy/energy_block.h"
#include "energy/minimise.h"
#include "energy/mm_jobs.h"
#include "installed_folders.h"
#include "model/group_colors.h"
#include "model/pdb_in.h"
#include "model/selection.h"
#include "platform/headless/headless.h"
#include "settings/colors.h"
#include "settings/settings.h"
#include "start_state.h"
#include "ui/energy/energy_ui.h"

namespace ormex {
namespace {

class EnergyUiTest : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        UseInstalledDataFolders();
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

// Color > Force Field Energy asks for the terms first: Cancel leaves the colours, and
// computes nothing. OK computes the energy with the terms chosen (the same total as a second
// copy of the layer computed with those terms directly), colours the lowest-energy group blue
// and the highest red, and puts the terms' setting back.
TEST_F(EnergyUiTest, ForceFieldColouringAsksTheTermsForThisColouringOnly) {
    const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
    ASSERT_GT(LoadPdbLayers(path.c_str(), nullptr, 0), 0);
    ASSERT_GT(LoadPdbLayers(path.c_str(), nullptr, 0), 0);
    gLocalEnergyEvaluationFlags = 0x006F; // bonds on, no report
    gControlPanelColorKind = kTargetBackbone;
    const auto colours = [](i16 layer) {
        std::vector<u32> out;
        for (u16 g = 0; g < PDB[layer].nbGroups; ++g)
            out.push_back(GetGroupColorByKind(*PDB[layer].groups[g], kTargetBackbone));
        return out;
    };
    const std::vector<u32> before = colours(0);
    Replay("answer dialog 157 hit 2\n");
    ColorByForceFieldEnergy(0, 0, 1);
    EXPECT_EQ(colours(0), before);
    EXPECT_EQ(EnergyKindOf(0, kEnergyForceField), nullptr);
    EXPECT_EQ(gLocalEnergyEvaluationFlags, 0x006F);

    Replay("answer dialog 157 hit 4 hit 1\n"); // bonds off for this colouring
    ColorByForceFieldEnergy(0, 0, 1);
    EXPECT_EQ(gLocalEnergyEvaluationFlags, 0x006F);
    const EnergyPair *e = EnergyKindOf(0, kEnergyForceField);
    ASSERT_NE(e, nullptr);
    DoComputeGromosEnergy(1, 0, PDB[1].nbGroups, (0x006F & ~0x1) | 0x4300);
    EXPECT_EQ(PDB[0].energy->total[kEnergyForceField], PDB[1].energy->total[kEnergyForceField]);
    u16 lo = 0, hi = 0;
    for (u16 g = 0; g < PDB[0].nbGroups; ++g) {
        if (e[g].raw < e[lo].raw) lo = g;
        if (e[g].raw > e[hi].raw) hi = g;
    }
    ASSERT_LT(e[lo].raw, e[hi].raw);
    const std::vector<u32> after = colours(0);
    EXPECT_EQ(after[lo], ValueRampIndex(0.0)) << "the lowest energy is blue";
    EXPECT_EQ(after[hi], ValueRampIndex(1.0)) << "the highest energy is red";
}

// The energy command evaluates every pair unless the terms dialog's cut-off box (item 12,
// off in the factory setting) asks for the minimisation's neighbour cut-off; the script's
// "with cutoff" form asks for it alone. On ubiquitin (about 40 A across) the 10 A cut-off
// leaves out pairs, so the sums differ, by little.
TEST_F(EnergyUiTest, TheCutOffIsOfferedOffByDefaultAndStaysCloseToEveryPair) {
    EXPECT_EQ(gLocalEnergyEvaluationFlags & kEnergyCutoff, 0);
    EXPECT_FLOAT_EQ(gNonBondedCutoffDist, 10.0f);
    Replay("answer dialog 157 hit 12 hit 1\n");
    const u16 factory = gLocalEnergyEvaluationFlags;
    ASSERT_EQ(DoEvalEnergyPrefsDlog(), 0);
    EXPECT_EQ(gLocalEnergyEvaluationFlags, factory | kEnergyCutoff);
    Replay("answer dialog 157 hit 12 hit 1\n");
    ASSERT_EQ(DoEvalEnergyPrefsDlog(), 0);
    EXPECT_EQ(gLocalEnergyEvaluationFlags, factory);

    const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
    ASSERT_GT(LoadPdbLayers(path.c_str(), nullptr, 0), 0);
    currentControlLayer = 0;
    // [terms: Lennard-Jones alone, with Coulomb][all pairs, cut-off]
    f32 total[2][2] = {};
    for (int terms = 0; terms < 2; ++terms)
        for (int cut = 0; cut < 2; ++cut) {
            gLocalEnergyEvaluationFlags = static_cast<u16>(
                kEnergyNonBonded | (terms ? kEnergyCoulomb : 0) | (cut ? kEnergyCutoff : 0));
            Replay("answer dialog 157 hit 1\n");
            DoComputeForceFieldEnergyCommand(false);
            ASSERT_NE(PDB[0].energy, nullptr);
            total[terms][cut] = PDB[0].energy->total[kEnergyForceField];
        }
    const f64 ljAll = total[0][0], ljCut = total[0][1];
    const f64 coulombAll = total[1][0] - ljAll, coulombCut = total[1][1] - ljCut;
    // The pairs left out lie beyond 10 A, where the Lennard-Jones term is attractive: the sum
    // rises, by a small share of it.
    EXPECT_GT(ljCut, ljAll);
    EXPECT_LT(ljCut - ljAll, 0.02 * std::fabs(ljAll));
    EXPECT_NE(coulombCut, coulombAll);
    EXPECT_LT(std::fabs(coulombCut - coulombAll), 0.01 * std::fabs(coulombAll));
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

TEST_F(EnergyUiTest, GromosDialogStoresMethodsWeightsAndTheLockChoice) {
    Replay(
        "answer dialog 162 value 22 1 hit 22 set 33 \"5000000\" set 34 \"-3\" set 16 \"75\" hit 8 "
        "hit 32 hit 1\n");
    EXPECT_EQ(DoGromosMinimizeDlog(), 0);
    EXPECT_EQ(gGromosMini[0].method, 2); // "Conjugate Gradients"
    EXPECT_EQ(gGromosMini[3].steps, 75);
    EXPECT_EQ(gGromosMini[4].enabled, 1);
    EXPECT_EQ(gGromosHarmSelected, 1000000);
    EXPECT_EQ(gGromosHarmNonSelected, 1000000);
    EXPECT_EQ(gGromosHarmWhat, 1);
    // Cancel after changing pop-ups leaves every method as it was.
    Replay("answer dialog 162 value 22 0 hit 22 value 23 0 hit 23 hit 2\n");
    EXPECT_EQ(DoGromosMinimizeDlog(), 1);
    EXPECT_EQ(gGromosMini[0].method, 2);
    EXPECT_EQ(gGromosMini[1].method, 2);
}

TEST_F(EnergyUiTest, CharmmAndAmberDialogsKeepTheirOwnRestraintChoice) {
    // The CHARMM dialog stores the pop-up row itself: row 2 is method 2 (ABNR).
    Replay("answer dialog 151 value 22 2 hit 22 set 31 \"0\" value 32 2 hit 32 hit 1\n");
    EXPECT_EQ(DoMinimizeDlog(), 0);
    EXPECT_EQ(gCharmMini[0].method, 2);
    EXPECT_EQ(gHARM, 0.0);
    EXPECT_EQ(gHARMwhat, 2);
    // The AMBER dialog starts from its own setting, whatever the CHARMM dialog left.
    gAmberHARMwhat = 1;
    Replay("answer dialog 153 set 4 \"350\" hit 1\n");
    EXPECT_EQ(DoAmberMinimizeDlog(), 0);
    EXPECT_EQ(gAmberMini, 350);
    EXPECT_EQ(gAmberHARMwhat, 1);
}

TEST_F(EnergyUiTest, SaveRemoteJobWritesThePdbTextAndTheJobInOneFile) {
    ClearMenuCommands();
    RegisterEnergyMenuCommands();
    for (i16 item : {1, 2, 3})
        EXPECT_NE(FindMenuCommand(kMenuSaveRemoteJob, item), nullptr) << item;
    const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
    ASSERT_GT(LoadPdbLayers(path.c_str(), nullptr, 0), 0);
    currentControlLayer = 0;
    SelectResNumFromTo(0, 10, 20, 0);
    const auto dir =
        std::filesystem::temp_directory_path() / ("ormex_energy_ui_" + std::to_string(::getpid()));
    const auto read = [](const std::filesystem::path &p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    struct Case {
        u16 item;
        i16 dialog;
        const char *file;
        const char *start;
        const char *end;
    };
    for (const Case &c :
         {Case{1, 151, "job.charmm", "ATOM      1  N   MET A   1",
               "WRITE COOR PDB UNIT 15\nSTOP\n"},
          Case{2, 153, "job.amber", "ATOM      1  N   MET A   1", "RES 10 20\nEND\nEND\n"},
          Case{3, 162, "job.gromos", "GROMOS_MINIMISATION_JOB\n", "1-9\n21-77\n"}}) {
        SCOPED_TRACE(c.file);
        const auto job = dir / c.file;
        std::filesystem::remove(job);
        // An earlier file of that name is replaced whole.
        std::ofstream(job) << "an older job\n";
        Replay("answer dialog " + std::to_string(c.dialog) + " hit 1\nanswer save \"" +
               job.string() + "\"\n");
        DoSaveRemoteJobSubMenu(c.item);
        const std::string text = read(job);
        EXPECT_EQ(text.rfind(c.start, 0), 0u) << text.substr(0, 80);
        ASSERT_GE(text.size(), std::strlen(c.end));
        EXPECT_EQ(text.substr(text.size() - std::strlen(c.end)), c.end);
        EXPECT_TRUE(headless::PendingAnswers().empty());
    }
    // (The GROMOS chain holds the layer's OXT pseudo-group as its 77th group.)
    // A job that would be refused asks for no file (no save answer is given) and writes none.
    SelectNone(0, 0);
    const auto refused = dir / "refused.charmm";
    std::filesystem::remove(refused);
    Replay("answer dialog 151 hit 1\n");
    DoSaveRemoteJobSubMenu(1);
    EXPECT_TRUE(Shown("No amino-acids selected for minimisation"));
    EXPECT_FALSE(std::filesystem::exists(refused));
    // The GROMOS refusal comes after the file name: the chosen file stays as it was.
    const auto kept = dir / "kept.gromos";
    std::ofstream(kept) << "kept\n";
    Replay("answer dialog 162 hit 1\nanswer save \"" + kept.string() + "\"\n");
    DoSaveRemoteJobSubMenu(3);
    EXPECT_EQ(read(kept), "kept\n");
    // Cancelling the dialog asks for nothing more.
    Replay("answer dialog 153 hit 2\n");
    DoSaveRemoteJobSubMenu(2);
    EXPECT_TRUE(headless::PendingAnswers().empty());
}

// A job file whose folder does not exist: "Cannot create file PATH: REASON." is said for each
// of the three jobs, the failure is noted (a headless run then fails) and nothing is written.
TEST_F(EnergyUiTest, SaveRemoteJobIntoAMissingFolderIsSaidAndNoted) {
    const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
    ASSERT_GT(LoadPdbLayers(path.c_str(), nullptr, 0), 0);
    currentControlLayer = 0;
    SelectResNumFromTo(0, 10, 20, 0);
    const auto job = std::filesystem::temp_directory_path() /
                     ("ormex_energy_ui_missing_" + std::to_string(::getpid())) / "job.txt";
    for (const auto &[item, dialog] : {std::pair{1, 151}, std::pair{2, 153}, std::pair{3, 162}}) {
        SCOPED_TRACE(item);
        ClearFailedWrites();
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        Replay("answer dialog " + std::to_string(dialog) + " hit 1\nanswer save \"" + job.string() +
               "\"\n");
        DoSaveRemoteJobSubMenu(static_cast<u16>(item));
        EXPECT_EQ(headless::Messages(),
                  std::vector<std::string>{"Cannot create file " + job.string() + ": " +
                                           std::strerror(ENOENT) + "."});
        EXPECT_TRUE(AnyWriteFailed());
        EXPECT_FALSE(std::filesystem::exists(job));
        EXPECT_TRUE(headless::PendingAnswers().empty());
    }
}

} // namespace
} // namespace ormex
