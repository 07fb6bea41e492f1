// Secondary structure assigned when a file is opened (the factory setting), and ribbons,
// secondary structure and a loaded prediction kept through saving and opening again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "align/secondary_structure.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/opening.h"
#include "core/fileutil.h"
#include "core/redraw.h"
#include "frame_fixture.h"
#include "model/pdbwrite_output.h"
#include "model/records.h"
#include "model/selection.h"
#include "read_file.h"
#include "settings/settings.h"

namespace fs = std::filesystem;

namespace ormex {
namespace {

// Checks how residue flags fare when a structure is loaded, saved and edited from the menus. SetUp
// unpacks ubiquitin into a fresh folder, Open sends a path through the shared buffer
// gPathAndFilename to DoOpen, and the tests then count or compare flag bits in the layers of PDB.
// Loads add up within a test: the first fills layer 0, the second layer 1. The settings in
// gLoadProtPrefs act during a load, so a test sets them before it calls Open.
class SSLoadTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/ormex-ssload-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // Ubiquitin, expanded here (the loader's own expansion needs the run's folders).
        const std::string text =
            testing_util::ReadGzipped(std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz");
        ASSERT_FALSE(text.empty());
        std::ofstream(dir_ + "/1ubi.pdb", std::ios::binary) << text;
    }
    void TearDown() override {
        fs::remove_all(dir_);
        FrameTest::TearDown();
    }
    // A failed ASSERT here leaves only this helper: the calling test is marked as failed but runs
    // on.
    void Open(const std::string &path) {
        std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
        ASSERT_EQ(DoOpen(100, 0, 1), 0u);
    }
    // A residue counts once if it has at least one bit of the mask, so kGroupSSMask gives the
    // residues with some class and 0 means that none has one.
    static u32 Count(i16 layer, u32 bit) {
        u32 n = 0;
        for (u32 i = 0; i < PDB[layer].nbGroups; ++i)
            n += (PDB[layer].groups[i]->flags & bit) != 0;
        return n;
    }
    std::string dir_;
};

TEST_F(SSLoadTest, SecondaryStructureIsAssignedWhenAFileIsOpened) {
    ASSERT_EQ(gLoadProtPrefs.assignSS, 1) << "the factory setting";
    Open(dir_ + "/1ubi.pdb");
    const u32 helix = Count(0, kGroupHelix), strand = Count(0, kGroupStrand);
    EXPECT_GT(helix, 8u);
    EXPECT_GT(strand, 15u);
    gLoadProtPrefs.assignSS = 0;
    Open(dir_ + "/1ubi.pdb");
    EXPECT_EQ(Count(1, kGroupSSMask), 0u);
}

TEST_F(SSLoadTest, RibbonsSecondaryStructureAndPredictionsSurviveSavingAndOpeningAgain) {
    gLoadProtPrefs.display = 3; // ribbons
    Open(dir_ + "/1ubi.pdb");
    ASSERT_TRUE(PDB[0].flags & kLayerRibbon);
    const u32 ribbons = Count(0, kGroupRibbon);
    // With no ribbons to begin with, the comparison after reloading would hold trivially, 0
    // against 0.
    ASSERT_GT(ribbons, 70u);
    // Ribbons hidden on a few residues, a prediction loaded.
    for (u32 i = 10; i < 15; ++i)
        PDB[0].groups[i]->flags &= ~static_cast<u32>(kGroupRibbon);
    std::string letters;
    // The letters run H, E, C, H and so on, so neighbours differ and a prediction reloaded one
    // residue out of step would fail the comparison below.
    for (u32 i = 0; i < PDB[0].nbGroups; ++i)
        letters += "HEC"[i % 3];
    LoadSSpredIntoLayer(0, letters.c_str(), static_cast<u32>(letters.size()));
    const std::string saved = dir_ + "/saved.pdb";
    ASSERT_EQ(pdb_Output(0, saved.c_str(), 1, 0, 0, 0), 0u);
    gLoadProtPrefs.display = 2; // the file's own display wins (keep the program's attributes)
    Open(saved);
    ASSERT_EQ(nbLayer, 1);
    // The loop below indexes both layers with the count of layer 0, so unequal counts have to stop
    // the test here.
    ASSERT_EQ(PDB[1].nbGroups, PDB[0].nbGroups);
    EXPECT_TRUE(PDB[1].flags & kLayerRibbon);
    EXPECT_TRUE(PDB[1].flags & kLayerPredictedSS);
    for (u32 i = 0; i < PDB[0].nbGroups; ++i) {
        const GroupRecord *a = PDB[0].groups[i];
        const GroupRecord *b = PDB[1].groups[i];
        EXPECT_EQ(a->flags & kGroupRibbon, b->flags & kGroupRibbon) << i;
        EXPECT_EQ(a->flags & kGroupSSMask, b->flags & kGroupSSMask) << i;
        EXPECT_EQ(a->loadedSS, b->loadedSS) << i;
    }
}

TEST_F(SSLoadTest, TheMenusAssignDetectAndLoadPredictions) {
    ClearMenuCommands();
    RegisterFrameMenuCommands();
    BuildMenuBar();
    Open(dir_ + "/1ubi.pdb");
    UpdateMenus();
    // Packs the menu into the high 16 bits and the item into the low ones: menu 3, item 25 would
    // be 0x30019.
    auto choose = [](i16 menu, i16 item) {
        DoMenuCommand((static_cast<u32>(menu) << 16) | static_cast<u32>(item));
    };
    // Edit > Assign Strand-Type to the selected residues 20..24.
    SelectNone(0, 0);
    for (u32 i = 20; i < 25; ++i)
        PDB[0].groups[i]->flags |= kGroupSelected;
    // Cleared first, so that the two low bits tested below can only come from the command.
    gMustRedrawWindow = 0;
    choose(kMenuEdit, 25);
    for (u32 i = 20; i < 25; ++i)
        EXPECT_EQ(PDB[0].groups[i]->flags & kGroupSSMask, static_cast<u32>(kGroupStrand));
    EXPECT_EQ(gMustRedrawWindow & 0x3u, 0x3u);
    choose(kMenuEdit, 26);
    for (u32 i = 20; i < 25; ++i)
        EXPECT_EQ(PDB[0].groups[i]->flags & kGroupSSMask, 0u);
    // Tools > Detect Secondary Structure gives the computed classes back.
    choose(kMenuTools, 3);
    // The menu's result is counted before DetectSS runs directly. Equal counts show that both give
    // the same helices, and the check above 0 rules out two empty results.
    const u32 helix = Count(0, kGroupHelix);
    DetectSS(0);
    EXPECT_EQ(Count(0, kGroupHelix), helix);
    EXPECT_GT(helix, 0u);
    // The modelling-server menu loads a prediction chosen in the open dialog.
    const std::string pred = dir_ + "/pred.txt";
    // The unnamed stream closes at the end of the statement, so the whole file is on disk before
    // the menu command reads it.
    std::ofstream(pred) << ">ubiquitin\n" << std::string(PDB[0].nbGroups, 'H');
    headless::AnswerOpenFile(pred);
    choose(kMenuKeldaModel, 3);
    EXPECT_TRUE(PDB[0].flags & kLayerPredictedSS);
    EXPECT_EQ(PDB[0].groups[5]->loadedSS, 0x400);
    // A file that holds no prediction is reported.
    std::ofstream(dir_ + "/empty.txt") << "";
    headless::AnswerOpenFile(dir_ + "/empty.txt");
    headless::SetMessageStream(nullptr);
    choose(kMenuKeldaModel, 3);
    // Stops here when there is no message, since back() on an empty list is undefined.
    ASSERT_FALSE(headless::Messages().empty());
    EXPECT_NE(headless::Messages().back().find("No secondary-structure prediction"),
              std::string::npos);
}

} // namespace
} // namespace ormex
